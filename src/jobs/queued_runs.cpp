/*
 * Writes a run through the same functions the direct jobs use, then passes its id to the item
 * leases, which is what hands it to the workers. The run has to be created first, because
 * queue_run needs its id.
 */
#include "jobs/queued_runs.h"

#include "jobs/host_turns.h"
#include "jobs/website_scan_run.h"
#include "store/item_leases.h"

namespace ft {

std::int64_t enqueue_website_scan_run(const Database& database, const std::filesystem::path& list_file,
                                      const std::vector<std::string>& websites, int parallel_sites) {
  const std::int64_t run_id = create_website_scan_run(database.run_queue(), list_file, websites, parallel_sites);
  std::vector<std::string> hosts;
  hosts.reserve(websites.size());
  // One host for each website in list order, repeats included, so the positions in both lists
  // agree.
  for (const std::string& website : websites) hosts.push_back(website_host(website));
  database.item_leases().queue_run(run_id, hosts);
  return run_id;
}

std::int64_t enqueue_maps_run(const Database& database, const MapsJobRequest& request,
                              const std::filesystem::path& queries_file, const MapsBrowserSettings& browser) {
  const std::int64_t run_id = create_maps_run(database.run_queue(), request, queries_file, browser);
  // The map service's own pacing is the browser's; a query fetches from no website host.
  database.item_leases().queue_run(run_id, {});
  return run_id;
}

}  // namespace ft
