// The Google Leads job from the command line: each saved lead as a JSON line on stdout, the
// window's log lines and final message on stderr.
#include <iostream>
#include <string>

#include "cli/command.h"
#include "cli/interrupt.h"
#include "cli/job_exit.h"
#include "cli/json_output.h"
#include "cli/loopback_host.h"
#include "core/errors.h"
#include "core/records.h"
#include "core/stop_flag.h"
#include "ferntrace/settings.h"
#include "jobs/job_limits.h"
#include "jobs/maps_job.h"
#include "jobs/maps_queries_file.h"
#include "jobs/two_press_stop.h"
#include "maps/maps_search_url.h"
#include "store/database.h"

namespace ft::cli {
namespace {

// The search or searches asked for: KEYWORD LOCATION, or the lines of a --queries file.
MapsJobRequest searches_asked_for(const Args& args) {
  MapsJobRequest request;
  if (const auto queries_file = args.value("queries")) {
    if (!args.positional.empty()) throw UsageError("give either KEYWORD LOCATION or --queries FILE, not both");
    request.queries =
        read_maps_queries_file(*queries_file, [](const std::string& warning) { std::cerr << warning << std::endl; });
    if (request.queries.empty()) throw InvalidArgument("The queries file holds no queries.");
    return request;
  }
  if (args.positional.size() != 2) throw UsageError("expected KEYWORD LOCATION or --queries FILE");
  request.keyword = trim_search_text(args.positional[0]);
  request.location = trim_search_text(args.positional[1]);
  if (request.keyword.empty() || request.location.empty()) throw InvalidArgument("Enter keyword and location.");
  return request;
}

int run_maps(const Args& args) {
  MapsJobRequest request = searches_asked_for(args);
  const long long max_results = args.number_or("max", DEFAULT_MAX_LEADS);
  if (max_results < 1 || max_results > MAX_LEADS_LIMIT) {
    throw UsageError("--max takes a whole number from 1 to " + std::to_string(MAX_LEADS_LIMIT));
  }
  request.max_results = static_cast<int>(max_results);
  request.enrich = !args.flag("no-enrich");

  GoogleMapsScraper::Options options;
  options.origin = args.value_or("maps-origin", settings::MAPS_ORIGIN);
  options.headless = args.flag("headless");
  if (args.flag("fast")) {
    if (!is_loopback_address(options.origin)) {
      throw InvalidArgument(
          "--fast is accepted only with a --maps-origin on this machine (127.0.0.0/8, localhost, [::1]).");
    }
    options.pacing = MapsPacing::fast();
  }

  const Database store(database_path(args));
  StopFlag collection_stop;
  StopFlag extraction_stop;
  // Like the window's Stop button, a Ctrl-C stops whatever phase is running; the next one stops
  // the detail pages too.
  TwoPressStop stop(collection_stop, extraction_stop);
  stop.start(request.queries.size() > 1);
  const InterruptStops interrupts(stop);
  JobCallbacks<ReportedLead> callbacks = printing_callbacks<ReportedLead>();
  callbacks.phase = [&stop](const std::string& phase) { stop.follow_phase(phase); };
  return job_exit_status(run_maps_job(store, request, collection_stop, extraction_stop, callbacks, options));
}

const Registration MAPS_COMMAND{Command{
    "maps",
    "maps (KEYWORD LOCATION | --queries FILE) [--max N] [--no-enrich] [--headless] [--db PATH] "
    "[--maps-origin URL] [--fast]",
    "the Google Leads job: a map search whose new leads are saved and printed as JSON lines; --queries "
    "runs each line's keyword and location (tab- or comma-separated, TXT or CSV) in one browser, --max per "
    "query (Ctrl-C stops the running phase, or with several queries the collecting and any further query; a "
    "second one the detail pages, a third exits at once)",
    {{"max", true},
     {"no-enrich", false},
     {"headless", false},
     DB_OPTION,
     {"maps-origin", true},
     {"fast", false},
     {"queries", true}},
    run_maps,
}};

}  // namespace
}  // namespace ft::cli
