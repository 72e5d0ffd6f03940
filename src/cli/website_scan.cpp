// collect-links, scan-site, scan-list: the website contact finder from the command line.
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/input_file.h"
#include "cli/interrupt.h"
#include "cli/json_output.h"
#include "cli/website_scan_runs.h"
#include "core/errors.h"
#include "files/website_list.h"
#include "jobs/website_scan_job.h"
#include "jobs/website_scan_run.h"
#include "store/database.h"
#include "store/run_queue.h"
#include "web/site_scan.h"

namespace ft::cli {
namespace {

// Returns the single argument a command needs; the text in what names it in the error, as in "FILE
// is required". With too many arguments, the first surplus one is quoted.
std::string one_positional(const Args& args, const char* what) {
  if (args.positional.empty()) throw UsageError(std::string(what) + " is required");
  if (args.positional.size() > 1) throw UsageError("unexpected argument \"" + args.positional[1] + "\"");
  return args.positional.front();
}

int run_collect_links(const Args& args) {
  const std::string html = read_html_input(one_positional(args, "FILE"));
  // A link base has no sensible default for a bare HTML file, so a missing one is a usage error.
  const auto base = args.value("base");
  if (!base) throw UsageError("--base is required");
  const long long limit = args.number_or("limit", DEFAULT_LINK_LIMIT);
  // The bounds are those of int, because the value is narrowed below. With a 32-bit int,
  // 3000000000 is refused here when it would otherwise change value in the cast. Zero and negative
  // numbers within int are passed on.
  if (limit < std::numeric_limits<int>::min() || limit > std::numeric_limits<int>::max())
    throw UsageError("--limit is out of range");
  for (const std::string& link : collect_links(html, *base, static_cast<int>(limit))) std::cout << link << '\n';
  // Buffered output is written out before the stream is tested, so a full disk or closed pipe
  // shows in the exit status.
  std::cout.flush();
  return std::cout ? 0 : 1;
}

int run_scan_site(const Args& args) {
  const std::string website = one_positional(args, "URL");
  StopFlag stop;
  // Connects Ctrl-C to the flag, which must be declared first because its address is kept while
  // the scan runs.
  InterruptStops interrupts{&stop};
  // The scan polls the flag through the lambda. It returns findings either way, so a stopped scan
  // still prints one JSON object.
  print_json_line(to_record(enrich_website(website, [&stop] { return stop.is_set(); })));
  return std::cout ? 0 : 1;
}

// Only a count of exactly 1 is singular: 0 gives "0 websites".
std::string count_of_websites(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " website" : " websites");
}

// The latest unfinished run over the same list, continued.
int resume_scan_list(const std::string& file, const Args& args) {
  const auto opened = open_store(args);
  const Database& database = *opened;
  const RunQueue& queue = database.run_queue();
  // The run is matched by inputs derived from the list file, without reading the websites into a
  // new run.
  const auto run_id = queue.latest_unfinished_run(RunKind::website_scan, website_list_inputs(file));
  const auto run = run_id ? queue.find_run(*run_id) : std::nullopt;
  if (!run) throw InvalidArgument("No unfinished scan of " + file + " to resume; start it without --resume.");
  // The number of parallel sites is taken from the stored run, so --jobs is not passed on here.
  return resume_website_run(queue, database, *run);
}

int run_scan_list(const Args& args) {
  // Checked before anything else, so a bad --jobs is refused even together with --resume.
  const int jobs = parallel_sites(args);
  const std::string file = one_positional(args, "FILE");
  if (args.flag("resume")) return resume_scan_list(file, args);
  const std::vector<std::string> websites = read_website_file(file);
  // An empty list is refused before the store is opened, so no run without items is created.
  if (websites.empty()) throw InvalidArgument("The selected file does not contain valid website addresses.");
  const auto opened = open_store(args);
  const Database& database = *opened;
  const RunQueue& queue = database.run_queue();
  // Written down before the first request, so a stopped or lost scan can go on where it was.
  std::int64_t run_id = 0;
  // The try covers only the creation of the run. An error during the scan itself must not fall
  // into the handler, which would scan every website again.
  try {
    run_id = create_website_scan_run(queue, file, websites, jobs);
  } catch (const DatabaseError& error) {
    std::cerr << "The store could not keep this scan as a run, so it cannot be resumed: " << error.what() << std::endl;
    // Repeated in the handler so that the refusal is printed before the starting line, and a
    // recorded scan prints the starting line only once its run exists.
    std::cerr << "Starting scan of " << count_of_websites(websites.size()) << "..." << std::endl;
    return scan_websites_unrecorded(websites, database, jobs);
  }
  std::cerr << "Starting scan of " << count_of_websites(websites.size()) << "..." << std::endl;
  // A new run has all its websites pending, so this is the same call that a resume ends in.
  return scan_website_run(queue, database, run_id, WantedItems::pending, jobs);
}

// Neither this command nor scan-site lists the database option, as their functions open no store.
const Registration COLLECT_LINKS_COMMAND{Command{
    "collect-links",
    "collect-links FILE --base URL [--limit N]",
    "Print the relevant same-site links of an HTML file (\"-\" = standard input) as the website scanner "
    "would queue them, one per line; --limit defaults to 24.",
    {{"base", true}, {"limit", true}},
    run_collect_links,
}};

const Registration SCAN_SITE_COMMAND{Command{
    "scan-site",
    "scan-site URL",
    "Scan one website for e-mail addresses, phones, social links and a contact page, and print the "
    "contact findings as one JSON object. Ctrl-C stops between pages.",
    {},
    run_scan_site,
}};

// Unlike the two commands above, this one writes to the store and therefore accepts the database
// option.
const Registration SCAN_LIST_COMMAND{Command{
    "scan-list",
    "scan-list FILE [--jobs N] [--resume] [--db PATH]",
    "Scan every website of a TXT, CSV, XLSX or XLS list, save one scan row per site and print each row as a "
    "JSON line. --jobs (1-32, default 1) scans up to N websites at once, each website's pages still one after "
    "another; rows are then printed in the order websites finish. The run is kept in the store: --resume "
    "continues the latest unfinished scan of the same list with the websites not yet done. Ctrl-C stops at the "
    "next page and keeps the rows of the websites in hand; a second Ctrl-C exits at once.",
    {{"jobs", true}, {"resume", false}, DB_OPTION},
    run_scan_list,
}};

}  // namespace
}  // namespace ft::cli
