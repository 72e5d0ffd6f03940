// The Google Leads job from the command line: each saved lead as a JSON line on stdout, the
// window's log lines and final message on stderr.
#include <iostream>
#include <string>

#include "cli/command.h"
#include "cli/interrupt.h"
#include "cli/job_exit.h"
#include "cli/json_output.h"
#include "cli/loopback_host.h"
#include "cli/maps_area_options.h"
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
  MapsJobRequest request = gives_an_area(args) ? given_area_search(args) : searches_asked_for(args);
  if (args.flag("cover")) request.cover_area = true;
  // An area run covers its whole area unless told to stop sooner.
  const int most = request.cover_area ? MAX_AREA_LEADS_LIMIT : MAX_LEADS_LIMIT;
  const long long max_results = args.number_or("max", request.cover_area ? most : DEFAULT_MAX_LEADS);
  if (max_results < 1 || max_results > most) {
    throw UsageError("--max takes a whole number from 1 to " + std::to_string(most));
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
    "maps (KEYWORD LOCATION | --queries FILE) [--cover] [--max N] [--no-enrich] [--headless] [--db PATH] "
    "[--maps-origin URL] [--fast] | maps KEYWORD [LOCATION] (--area SOUTH,WEST,NORTH,EAST | --around LAT,LNG "
    "--radius-km R) [...]",
    "the Google Leads job: a map search whose new leads are saved and printed as JSON lines; --queries "
    "runs each line's keyword and location (tab- or comma-separated, TXT or CSV) in one browser, --max per "
    "query (Ctrl-C stops the running phase, or with several queries the collecting and any further query; a "
    "second one the detail pages, a third exits at once). An area run searches a whole area view by view, "
    "every listing once: --cover the map's view of the location, --area a box, --around a circle; --max "
    "bounds the whole area (default and most 50000)",
    {{"max", true},
     {"no-enrich", false},
     {"headless", false},
     DB_OPTION,
     {"maps-origin", true},
     {"fast", false},
     {"queries", true},
     {"cover", false},
     {"area", true},
     {"around", true},
     {"radius-km", true}},
    run_maps,
}};

}  // namespace
}  // namespace ft::cli
