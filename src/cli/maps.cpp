// The Google Leads job from the command line: each saved lead as a JSON line on stdout, the
// window's log lines and final message on stderr.
#include <filesystem>
#include <iostream>
#include <string>

#include "cli/command.h"
#include "cli/maps_area_options.h"
#include "cli/maps_runs.h"
#include "core/errors.h"
#include "ferntrace/settings.h"
#include "jobs/job_limits.h"
#include "jobs/maps_job.h"
#include "jobs/maps_queries_file.h"
#include "jobs/maps_run.h"
#include "maps/maps_search_url.h"
#include "store/database.h"
#include "store/database_error.h"
#include "store/run_queue.h"

namespace ft::cli {
namespace {

// The latest unfinished run on the same inputs, continued with this command line's browser.
int resume_maps(const Database& store, const MapsJobRequest& request, const std::filesystem::path& queries_file,
                const GoogleMapsScraper::Options& options) {
  // The browser options come from this command line, while the queries searched are the pending
  // items of the stored run.
  const RunQueue& queue = store.run_queue();
  // The lookup goes by kind and inputs, so the same searches must be named again. For --queries
  // the request's own query list is empty on a resume, and the file's path is what identifies the
  // run.
  const auto run_id = queue.latest_unfinished_run(RunKind::maps, maps_run_inputs(request, queries_file));
  const auto run = run_id ? queue.find_run(*run_id) : std::nullopt;
  // Reached both when no unfinished run matches and when the id found no longer yields a run.
  if (!run) throw InvalidArgument("No unfinished map run of these searches to resume; start it without --resume.");
  return resume_maps_run(queue, store, *run, options);
}

// Builds the request and browser options first, so most bad arguments are refused before the store
// is opened. The search then takes one of three ways: an area search outside the run queue, a
// resumed run, or a new run.
int run_maps(const Args& args) {
  // Any one of the three area options chooses the area path, so a lone --radius-km meets its usage
  // error there.
  MapsJobRequest request = gives_an_area(args) ? given_area_search(args) : searches_asked_for(args);
  // The flag only ever turns covering on, because an --area or --around request arrives with it
  // already set.
  if (args.flag("cover")) request.cover_area = true;
  // This has to follow the line above, since cover_area decides both the default and the upper
  // limit of --max.
  request.max_results = max_leads(args, request.cover_area);
  request.enrich = !args.flag("no-enrich");
  const MapsBrowserSettings browser{args.value_or("maps-origin", settings::MAPS_ORIGIN), args.flag("headless"),
                                    args.flag("fast")};
  const GoogleMapsScraper::Options options = maps_browser_options(browser);
  // Stays an empty path when the search was given as KEYWORD LOCATION.
  const std::filesystem::path queries_file = args.value_or("queries", "");

  const auto opened = open_store(args);
  const Database& store = *opened;
  // Area searches leave before the run queue is touched, which is why --resume is refused here
  // instead of looking for a run.
  if (request.cover_area) {
    if (args.flag("resume")) throw InvalidArgument("An area run is not kept as a run, so it cannot be resumed.");
    return search_maps_unrecorded(store, request, options);
  }
  if (args.flag("resume")) return resume_maps(store, request, queries_file, options);
  // Written down before the first request, so a stopped or lost run can go on where it was.
  const RunQueue& queue = store.run_queue();
  std::int64_t run_id = 0;
  // Only the creation of the run is inside the try. A DatabaseError thrown later, during the
  // search, is not caught here and so cannot start the same search a second time.
  try {
    run_id = create_maps_run(queue, request, queries_file, browser);
  } catch (const DatabaseError& error) {
    // A store that cannot record the run does not end the command: the search goes on, and the
    // user learns that it can't be resumed.
    std::cerr << "The store could not keep this search as a run, so it cannot be resumed: " << error.what()
              << std::endl;
    return search_maps_unrecorded(store, request, options);
  }
  return search_maps_run(queue, store, run_id, WantedItems::pending, options);
}

// The boolean beside each option tells whether it takes a value: --max does, --headless does not.
// An option read in run_maps or its helpers needs its entry here as well.
const Registration MAPS_COMMAND{Command{
    "maps",
    "maps (KEYWORD LOCATION | --queries FILE) [--cover] [--max N] [--no-enrich] [--headless] [--db PATH] "
    "[--resume] [--maps-origin URL] [--fast] | maps KEYWORD [LOCATION] (--area SOUTH,WEST,NORTH,EAST | --around "
    "LAT,LNG --radius-km R) [...]",
    "the Google Leads job: a map search whose new leads are saved and printed as JSON lines; --queries "
    "runs each line's keyword and location (tab- or comma-separated, TXT or CSV) in one browser, --max per "
    "query (Ctrl-C stops the running phase, or with several queries the collecting and any further query; a "
    "second one the detail pages, a third exits at once). The run is kept in the store: --resume continues "
    "the latest unfinished run of the same searches with the queries not yet done, with the maximum and "
    "enrichment it began with. An area run searches a whole area view by view, every listing once: --cover "
    "the map's view of the location, --area a box, --around a circle; --max bounds the whole area (default "
    "and most 50000)",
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
     {"radius-km", true},
     {"resume", false}},
    run_maps,
}};

}  // namespace
}  // namespace ft::cli
