// worker: claims items of queued runs from the store and does them, beside any number of other
// workers on this machine or others.
#include <unistd.h>

#include <array>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/interrupt.h"
#include "cli/job_exit.h"
#include "cli/json_output.h"
#include "cli/maps_runs.h"
#include "cli/website_scan_runs.h"
#include "jobs/job_limits.h"
#include "jobs/maps_run.h"
#include "jobs/queue_worker.h"

namespace ft::cli {
namespace {

// One day. A longer lease would keep a dead worker's item from the others for longer still.
constexpr long long MAX_LEASE_SECONDS = 24 * 60 * 60;

// Splits the list at commas and refuses any word it does not know. A kind named twice is added
// twice.
std::vector<RunKind> kinds_asked_for(const Args& args) {
  std::vector<RunKind> kinds;
  const std::string text = args.value_or("kinds", "websites");
  std::size_t start = 0;
  // The test is <= so that an empty last word is still seen. "maps," leaves start at 5, equal to
  // the size, and the empty word is refused; an empty text is refused in the same way.
  while (start <= text.size()) {
    // Without a further comma, find returns npos and min turns it into the end of the text. For
    // "websites,maps" the commas are at 8 and then 13, so start goes 0, 9, 14 and the loop ends.
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string word = text.substr(start, comma - start);
    if (word == "websites") {
      kinds.push_back(RunKind::website_scan);
    } else if (word == "maps") {
      kinds.push_back(RunKind::maps);
    } else {
      throw UsageError("--kinds takes websites, maps or both, comma-separated, not \"" + word + "\"");
    }
    start = comma + 1;
  }
  return kinds;
}

// The machine and the process: what tells this worker's claims from every other's in the store.
std::string worker_name() {
  // Zero-filled, and one byte is held back in the call below, so a host name cut to fit still ends
  // in a null character.
  std::array<char, 256> host{};
  // If the call fails the host part becomes empty, and the name is just a colon and the process
  // id.
  if (gethostname(host.data(), host.size() - 1) != 0) host[0] = '\0';
  return std::string(host.data()) + ":" + std::to_string(getpid());
}

int run_worker(const Args& args) {
  if (!args.positional.empty()) throw UsageError("unexpected argument \"" + args.positional.front() + "\"");
  QueueWorkerSettings settings;
  // Arguments are all checked before the store is opened, so a usage error never waits for a
  // connection.
  const int jobs = parallel_sites(args);
  const long long lease = args.number_or("lease-seconds", DEFAULT_LEASE.count());
  if (lease < 1 || lease > MAX_LEASE_SECONDS) {
    throw UsageError("--lease-seconds takes a whole number from 1 to " + std::to_string(MAX_LEASE_SECONDS));
  }
  settings.threads = jobs;
  settings.lease = std::chrono::seconds(lease);
  settings.kinds = kinds_asked_for(args);
  settings.until_empty = args.flag("until-empty");
  settings.name = worker_name();
  // Called with a run's stored settings, because one worker may serve runs that began with
  // different browsers.
  settings.maps_options = [](const std::string& run_settings) {
    MapsBrowserSettings browser = stored_maps_browser(run_settings);
    // Overrides the stored choice, since a worker must not need a display. The origin and pacing
    // stay as stored.
    browser.headless = true;
    return maps_browser_options(browser);
  };

  const auto opened = open_store(args);
  StopFlag stop;
  // Must follow the flag's declaration, so that the interrupt handling is gone before the flag is.
  InterruptStops interrupts{&stop};
  QueueWorkerCallbacks callbacks;
  callbacks.scan_row = [](const ScanRow& row) { print_json_line(to_record(row)); };
  callbacks.lead = [](const ReportedLead& lead) { print_json_line(to_record(lead)); };
  // Log text goes to stderr, which leaves stdout to the JSON results of both kinds.
  callbacks.log = [](const std::string& text) { std::cerr << text << std::endl; };
  // Takes its value from the log callback, so it has to come after that one is set.
  callbacks.done = callbacks.log;
  std::cerr << "Worker " << settings.name << " on " << opened->location() << " with " << settings.threads
            << (settings.threads == 1 ? " thread" : " threads") << "..." << std::endl;
  // Blocks until the worker ends; the store, flag and callbacks are locals that must last for the
  // whole call.
  return job_exit_status(run_queue_worker(*opened, settings, stop, callbacks));
}

const Registration WORKER_COMMAND{Command{
    "worker",
    "worker [--db URL] [--jobs N] [--kinds websites,maps] [--until-empty] [--lease-seconds S]",
    "Claim items of queued runs (ferntrace-cli enqueue) from the store under a lease and do them, printing "
    "each result as a JSON line; any number of workers on any number of machines may share one store. --jobs "
    "(1-32, default 1) does up to N items at once, never two of one website host, which also waits at least "
    "a second between its items; --kinds (default websites) names the items taken: maps items start a "
    "headless browser, one at a time. --until-empty ends once no item is left and none is in hand; without "
    "it the worker waits for new items. A lease (--lease-seconds, default 120) is renewed while the item is "
    "in hand; an item whose worker died is taken again once it runs out, and tried at most three times in "
    "all. Ctrl-C finishes the items in hand and gives back those stopped; a second Ctrl-C exits at once.",
    {DB_OPTION, {"jobs", true}, {"kinds", true}, {"until-empty", false}, {"lease-seconds", true}},
    run_worker,
}};

}  // namespace
}  // namespace ft::cli
