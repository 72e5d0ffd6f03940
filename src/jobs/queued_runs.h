#pragma once
// Runs written for workers to do (ferntrace-cli enqueue): the run and its items exactly as the
// job writes them before its first request, then handed to the queue, each website known by its
// host so that workers take turns on it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "jobs/maps_job.h"
#include "jobs/maps_run.h"
#include "store/database.h"

namespace ft {

std::int64_t enqueue_website_scan_run(const Database& database, const std::filesystem::path& list_file,
                                      const std::vector<std::string>& websites, int parallel_sites);

std::int64_t enqueue_maps_run(const Database& database, const MapsJobRequest& request,
                              const std::filesystem::path& queries_file, const MapsBrowserSettings& browser);

}  // namespace ft
