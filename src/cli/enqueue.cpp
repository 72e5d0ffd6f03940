// enqueue: a run written for workers to do, without doing it.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/maps_runs.h"
#include "cli/website_scan_runs.h"
#include "core/errors.h"
#include "ferntrace/settings.h"
#include "files/website_list.h"
#include "jobs/job_limits.h"
#include "jobs/maps_run.h"
#include "jobs/queued_runs.h"

namespace ft::cli {
namespace {

// Standard output carries the id alone, so a script can capture it. Status 1 means the id could
// not be written; the run is already in the store by then.
int print_run_id(std::int64_t run_id) {
  std::cout << run_id << std::endl;
  return std::cout ? 0 : 1;
}

// The word scan-list is still the first positional here, which is why two are expected and the
// file is the second.
int enqueue_scan_list(const Args& args) {
  const int jobs = parallel_sites(args);
  if (args.positional.size() != 2) throw UsageError("expected scan-list FILE");
  const std::string& file = args.positional[1];
  const std::vector<std::string> websites = read_website_file(file);
  // The list is read and checked before the store is opened, so a file without addresses leaves no
  // empty run in the queue.
  if (websites.empty()) throw InvalidArgument("The selected file does not contain valid website addresses.");
  const auto opened = open_store(args);
  const std::int64_t run_id = enqueue_website_scan_run(*opened, file, websites, jobs);
  // The readable summary goes to stderr to keep stdout for the id.
  std::cerr << "Run " << run_id << ": " << websites.size() << (websites.size() == 1 ? " website" : " websites")
            << " queued for workers in " << opened->location() << "." << std::endl;
  return print_run_id(run_id);
}

// Works on a copy with the leading word maps removed, so that searches_asked_for sees only the
// search's own words. The erase needs a non-empty list, which run_enqueue has ensured by matching
// that first word.
int enqueue_maps(const Args& args) {
  Args search = args;
  search.positional.erase(search.positional.begin());
  MapsJobRequest request = searches_asked_for(search);
  request.max_results = max_leads(args, false);
  request.enrich = !args.flag("no-enrich");
  // Workers run the browser headless whatever the run says; fast pacing stays a test-site option.
  const MapsBrowserSettings browser{args.value_or("maps-origin", settings::MAPS_ORIGIN), true, args.flag("fast")};
  // The returned options are dropped. The call stands before open_store, so settings it throws on
  // end the command before a run is written.
  maps_browser_options(browser);
  const auto opened = open_store(args);
  const std::int64_t run_id = enqueue_maps_run(*opened, request, args.value_or("queries", ""), browser);
  // A request with an empty query list comes from a single keyword and location and counts as one:
  // the text then reads "1 query", and "3 queries" for a list of three.
  const std::size_t queries = request.queries.empty() ? 1 : request.queries.size();
  std::cerr << "Run " << run_id << ": " << queries << (queries == 1 ? " query" : " queries")
            << " queued for workers in " << opened->location() << "." << std::endl;
  return print_run_id(run_id);
}

// Chooses by the first positional and passes args on unchanged, so each kind has to allow for its
// own name at the front.
int run_enqueue(const Args& args) {
  if (args.positional.empty()) throw UsageError("expected scan-list FILE or maps (KEYWORD LOCATION | --queries FILE)");
  const std::string& kind = args.positional.front();
  if (kind == "scan-list") return enqueue_scan_list(args);
  if (kind == "maps") return enqueue_maps(args);
  throw UsageError("cannot enqueue \"" + kind + "\": expected scan-list or maps");
}

// One option list serves both kinds, because the parser knows the subcommand but not the kind that
// follows it.
const Registration ENQUEUE_COMMAND{Command{
    "enqueue",
    "enqueue scan-list FILE [--jobs N] [--db URL] | enqueue maps (KEYWORD LOCATION | --queries FILE) [--max N] "
    "[--no-enrich] [--db URL]",
    "Write a run and its items to the store's queue exactly as scan-list or maps would before their first "
    "request, without doing them, and print the run's id. Workers (ferntrace-cli worker) on this or other "
    "machines sharing the store claim and do its items; ferntrace-cli runs shows its progress. Test sites "
    "only: --maps-origin URL and --fast, as for maps.",
    {{"jobs", true},
     {"queries", true},
     {"max", true},
     {"no-enrich", false},
     DB_OPTION,
     {"maps-origin", true},
     {"fast", false}},
    run_enqueue,
}};

}  // namespace
}  // namespace ft::cli
