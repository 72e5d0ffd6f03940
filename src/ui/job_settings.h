#pragma once
// How the browser jobs pace themselves and the clock the window times every job by. The
// application always runs them with the defaults; tests pass faster waits and a map service of
// their own, on this machine only, and a clock they move by hand.
#include "jobs/directory_scan_job.h"
#include "maps/google_maps_scraper.h"
#include "ui/job_clock.h"

namespace ft {

struct JobSettings {
  GoogleMapsScraper::Options maps{};
  DirectoryScanOptions directory{};
  JobClock clock = steady_job_clock();
};

}  // namespace ft
