#pragma once
// How the browser jobs pace themselves. The application always runs them with the defaults;
// tests pass faster waits and a map service of their own, on this machine only.
#include "jobs/directory_scan_job.h"
#include "maps/google_maps_scraper.h"

namespace ft {

struct JobProfiles {
  GoogleMapsScraper::Options maps{};
  DirectoryScanOptions directory{};
};

}  // namespace ft
