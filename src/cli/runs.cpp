// runs, resume, retry: the runs kept in the store, listed, continued and tried again.
#include <charconv>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/command.h"
#include "cli/maps_runs.h"
#include "cli/website_scan_runs.h"
#include "core/errors.h"
#include "jobs/maps_run.h"
#include "jobs/run_account.h"
#include "jobs/website_scan_run.h"
#include "store/database.h"
#include "store/item_leases.h"
#include "store/run_queue.h"

namespace ft::cli {
namespace {

// An empty string stands for a time not set, and is printed as null so that readers need not treat
// "" specially.
nlohmann::ordered_json text_or_null(const std::string& text) {
  return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
}

// The run's inputs as the JSON object they were stored as; stored text that is not one stays text.
nlohmann::ordered_json stored_json(const std::string& text) {
  // With exceptions turned off, a parse failure comes back as a discarded value, so one unreadable
  // row cannot end the whole listing.
  nlohmann::ordered_json value = nlohmann::ordered_json::parse(text, nullptr, false);
  return value.is_discarded() ? nlohmann::ordered_json(text) : value;
}

// Builds the JSON object for one run. The in-flight count is passed in because it comes from the
// leases and not from the run summary.
nlohmann::ordered_json run_line(const RunSummary& run, std::int64_t in_flight) {
  nlohmann::ordered_json account = nlohmann::ordered_json::object();
  for (const auto& [outcome, items] : run_account(run)) account[outcome] = items;
  // nlohmann::json reads a list of pairs that each begin with a string as an object, and the
  // ordered type keeps the keys in the order written here.
  return {{"id", run.id},
          {"kind", run.kind},
          {"inputs", stored_json(run.inputs)},
          {"state", run.state},
          {"items", run.items},
          {"done", run.done},
          {"failed", run.failed},
          {"pending", run.pending},
          {"in_flight", in_flight},
          {"started_at", text_or_null(run.started_at)},
          {"ended_at", text_or_null(run.ended_at)},
          {"account", account}};
}

int run_runs(const Args& args) {
  if (!args.positional.empty()) throw UsageError("unexpected argument \"" + args.positional.front() + "\"");
  const auto opened = open_store(args);
  // The temporary list lives until the loop ends, and the store stays open through the local
  // variable.
  for (const RunSummary& run : opened->run_queue().list_runs()) {
    // Of the pending items, those some worker holds under a running lease.
    const std::int64_t in_flight = run.pending > 0 ? opened->item_leases().in_flight(run.id) : 0;
    // An indent of -1 keeps each run on one line. Invalid UTF-8 in stored text is replaced, where
    // the default handler would throw.
    std::cout << run_line(run, in_flight).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
  }
  return std::cout ? 0 : 1;
}

// The run named on the command line, which must be in the store and of a kind this version runs.
RunSummary named_run(const Args& args, const RunQueue& queue, const Database& database) {
  if (args.positional.size() != 1) throw UsageError("expected RUN_ID");
  const std::string& text = args.positional.front();
  std::int64_t run_id = 0;
  // from_chars stops at the first character that is not part of the number, so the end pointer has
  // to be checked too. "12x" parses as 12 but ends early, "" is an error, and a number beyond 64
  // bits is out of range; each is then reported as a run that does not exist.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), run_id);
  const std::optional<RunSummary> run =
      error == std::errc() && end == text.data() + text.size() ? queue.find_run(run_id) : std::nullopt;
  if (!run) {
    // The message names the store's location, since a wrong --db is a likely reason for a missing
    // run.
    throw InvalidArgument("There is no run " + text + " in " + database.location() +
                          "; ferntrace-cli runs lists the runs it holds.");
  }
  // Once this passes, the callers need only test for maps and can treat everything else as a
  // website scan.
  if (run->kind != run_kind_name(RunKind::website_scan) && run->kind != run_kind_name(RunKind::maps)) {
    throw InvalidArgument("Run " + text + " is a " + run->kind + " run, which this version cannot continue.");
  }
  return *run;
}

int run_resume(const Args& args) {
  const auto opened = open_store(args);
  const Database& database = *opened;
  const RunQueue& queue = database.run_queue();
  const RunSummary run = named_run(args, queue, database);
  // resume_maps_run and resume_website_run both require pending items, and this check provides
  // that. The hint about retry is added only when some items failed.
  if (run.pending == 0) {
    const std::string id = std::to_string(run.id);
    throw InvalidArgument("Run " + id + " is finished: nothing is left to resume." +
                          (run.failed > 0 ? " ferntrace-cli retry " + id + " tries its failed items again." : ""));
  }
  if (run.kind == run_kind_name(RunKind::maps)) {
    // The browser settings come from the run itself, as this command has no options for them. They
    // pass through maps_browser_options again, so the rule for fast pacing holds here too.
    return resume_maps_run(queue, database, run, maps_browser_options(stored_maps_browser(run.settings)));
  }
  return resume_website_run(queue, database, run);
}

int run_retry(const Args& args) {
  const auto opened = open_store(args);
  const Database& database = *opened;
  const RunQueue& queue = database.run_queue();
  const RunSummary run = named_run(args, queue, database);
  const std::string id = std::to_string(run.id);
  // One item is enough to know whether there is anything to do. The failed count alone would not
  // tell, because a failed item that has used up its attempts is no longer retryable.
  if (queue.next_items(run.id, WantedItems::retryable, 0, 1).empty()) {
    // Failed items with none retryable means that all of them reached the attempt limit, so the
    // message gives that number; a run without failures just gets a full stop.
    throw InvalidArgument("Run " + id + " has no failed items left to try again" +
                          (run.failed > 0 ? ": each was tried " + std::to_string(MAX_ITEM_ATTEMPTS) + " times." : "."));
  }
  if (run.kind == run_kind_name(RunKind::maps)) {
    // Built before the message below, so settings that are refused raise their error before a
    // retry is announced.
    const GoogleMapsScraper::Options options = maps_browser_options(stored_maps_browser(run.settings));
    std::cerr << "Retrying the failed queries of run " << id << "..." << std::endl;
    return search_maps_run(queue, database, run.id, WantedItems::retryable, options);
  }
  std::cerr << "Retrying the failed websites of run " << id << "..." << std::endl;
  // The number of parallel sites is the one stored with the run, as retry takes no --jobs.
  return scan_website_run(queue, database, run.id, WantedItems::retryable, stored_parallel_sites(run));
}

const Registration RUNS_COMMAND{Command{
    "runs",
    "runs [--db PATH]",
    "List every run in the store as a JSON line: id, kind, inputs, state, items done, failed, pending and in "
    "the hands of workers, "
    "times, and the account by outcome.",
    {DB_OPTION},
    run_runs,
}};

const Registration RESUME_COMMAND{Command{
    "resume",
    "resume RUN_ID [--db PATH]",
    "Continue a stopped or lost run with the items not yet done, with the settings it began with.",
    {DB_OPTION},
    run_resume,
}};

// The database option is the only one offered, because pacing, browser and parallelism are read
// from the stored run.
const Registration RETRY_COMMAND{Command{
    "retry",
    "retry RUN_ID [--db PATH]",
    "Run the failed items of a run again, as a new attempt of the same run; an item is tried at most "
    "three times in all.",
    {DB_OPTION},
    run_retry,
}};

}  // namespace
}  // namespace ft::cli
