// The Google Leads job from the command line: each saved lead as a JSON line on stdout, the
// window's log lines and final message on stderr.
#include <atomic>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>

#include "cli/command.h"
#include "cli/interrupt.h"
#include "cli/json_output.h"
#include "cli/loopback_host.h"
#include "core/errors.h"
#include "core/records.h"
#include "core/stop_flag.h"
#include "ferntrace/settings.h"
#include "jobs/maps_job.h"
#include "jobs/maps_queries_file.h"
#include "maps/maps_search_url.h"
#include "store/database.h"

namespace ft::cli {
namespace {

constexpr long long kDefaultMaxLeads = 25;
constexpr long long kMostLeads = 5000;

// The search or searches asked for: KEYWORD LOCATION, or the lines of a --queries file.
MapsJobRequest searches_asked_for(const Args& args) {
  MapsJobRequest request;
  if (const auto queries_file = args.value("queries")) {
    if (!args.positional.empty()) throw UsageError("give either KEYWORD LOCATION or --queries FILE, not both");
    request.queries = read_maps_queries_file(*queries_file);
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
  const long long max_results = args.number_or("max", kDefaultMaxLeads);
  if (max_results < 1 || max_results > kMostLeads) throw UsageError("--max takes a whole number from 1 to 5000");
  request.max_results = static_cast<int>(max_results);
  request.enrich = !args.flag("no-enrich");

  GoogleMapsScraper::Options options;
  options.origin = args.value_or("maps-origin", settings::maps_origin);
  options.headless = args.flag("headless");
  if (args.flag("fast")) {
    if (!is_loopback_address(options.origin)) {
      throw InvalidArgument("--fast is accepted only with a --maps-origin on this machine (127.0.0.0/8, localhost, [::1]).");
    }
    options.pacing = MapsPacing::fast();
  }

  const Database store(database_path(args));
  StopFlag collection_stop;
  StopFlag extraction_stop;
  std::atomic<bool> extracting{false};
  // Like the window's Stop button, a Ctrl-C stops whatever phase is running: collecting, or
  // the detail pages once they have begun; the next one stops the detail pages too. In a run of
  // several queries the first always stops collecting, so the listings collected for the
  // current query are still processed and no further query starts.
  const bool several_queries = request.queries.size() > 1;
  StopFlag first_press;
  StopFlag second_press;
  const InterruptStops interrupts{&first_press, &second_press};
  std::atomic<bool> finished{false};
  std::thread forward_presses([&] {
    bool first_forwarded = false;
    while (!finished) {
      if (first_press.is_set() && !first_forwarded) {
        (extracting && !several_queries ? extraction_stop : collection_stop).set();
        first_forwarded = true;
      }
      if (second_press.is_set()) extraction_stop.set();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  const MapsJobCallbacks callbacks{
      [](const std::string& line) { std::cerr << line << std::endl; },
      [](const Lead& lead) { print_json_line(to_record(lead)); },
      [&](const std::string& phase) {
        if (phase == "extracting") extracting = true;
      },
      [](const std::string& message) { std::cerr << message << std::endl; },
  };
  const bool completed = run_maps_job(store, request, collection_stop, extraction_stop, callbacks, options);
  finished = true;
  forward_presses.join();
  return completed ? 0 : 1;
}

const Registration maps_command{Command{
    "maps",
    "maps (KEYWORD LOCATION | --queries FILE) [--max N] [--no-enrich] [--headless] [--db PATH] "
    "[--maps-origin URL] [--fast]",
    "the Google Leads job: a map search whose new leads are saved and printed as JSON lines; --queries "
    "runs each line's keyword and location (tab- or comma-separated, TXT or CSV) in one browser, --max per "
    "query (Ctrl-C stops the running phase, or with several queries the collecting and any further query; a "
    "second one the detail pages, a third exits at once)",
    {{"max", true}, {"no-enrich", false}, {"headless", false}, db_option, {"maps-origin", true}, {"fast", false},
     {"queries", true}},
    run_maps,
}};

}  // namespace
}  // namespace ft::cli
