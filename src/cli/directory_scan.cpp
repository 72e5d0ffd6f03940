// The Directory Extractor job from the command line: each directory row as a JSON line on
// stdout as it arrives, the tab's status texts and final message on stderr.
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
#include "core/unicode_text.h"
#include "core/url_normalization.h"
#include "directory/catalogue.h"
#include "jobs/directory_scan_address.h"
#include "jobs/directory_scan_job.h"
#include "jobs/job_limits.h"
#include "store/database.h"

namespace ft::cli {
namespace {

// Called only from the provider branch, so the message can blame --provider. A missing option ends
// as a usage error before any address is built.
std::string required(const Args& args, const char* name) {
  const auto value = args.value(name);
  if (!value) throw UsageError(std::string("--provider needs --") + name);
  return *value;
}

// The page to harvest: a pasted address, or the results page of a catalogue provider.
std::string results_page(const Args& args) {
  if (const auto provider = args.value("provider")) {
    if (!args.positional.empty()) throw UsageError("give either a URL or --provider, not both");
    return build_directory_url(*provider, required(args, "country"), required(args, "keyword"));
  }
  if (args.positional.size() != 1) throw UsageError("expected one URL, or --provider, --country and --keyword");
  // --keyword is let through beside a URL because run_directory also copies it into the request;
  // --country has no use except in building a provider's page.
  if (args.value("country")) throw UsageError("--country goes with --provider");
  // An empty string back is treated as a refusal. InvalidArgument makes main print the sentence
  // alone, without the usage lines a UsageError brings.
  std::string url = directory_scan_address(CUSTOM_DIRECTORY_KEY, "", "", args.positional.front());
  if (url.empty()) throw InvalidArgument("Paste a public directory results URL.");
  return url;
}

int run_directory(const Args& args) {
  DirectoryScanRequest request;
  request.url = results_page(args);
  const long long max_results = args.number_or("max", DEFAULT_MAX_DIRECTORY_ROWS);
  // The range is checked while the number is still signed: cast first, -1 would become a huge
  // std::size_t and pass for a very large limit.
  if (max_results < 1 || max_results > MAX_DIRECTORY_ROWS_LIMIT) {
    throw UsageError("--max takes a whole number from 1 to " + std::to_string(MAX_DIRECTORY_ROWS_LIMIT));
  }
  request.max_results = static_cast<std::size_t>(max_results);
  request.keyword = std::string(unicode_text::trim(args.value_or("keyword", "")));
  request.enrich = !args.flag("no-enrich");

  DirectoryScanOptions options;
  if (args.flag("fast")) {
    // The host is judged on the normalised address, and before the store is opened or the job
    // starts, so a refused --fast leaves nothing behind.
    if (!is_loopback_address(normalize_url(request.url))) {
      throw InvalidArgument(
          "--fast is accepted only for a directory page on this machine (127.0.0.0/8, localhost, [::1]).");
    }
    options.pacing = fast_harvest_pacing();
  }

  const auto database = open_store(args);
  // The flag is declared before the guard that points to it. Locals are destroyed in reverse
  // order, so the signal handler is taken down while the flag still exists.
  StopFlag stop;
  const InterruptStops interrupts{&stop};
  const JobCallbacks<DirectoryRow> callbacks = printing_callbacks<DirectoryRow>();
  // Rows and texts go out through the callbacks while the job runs; only the outcome is left to be
  // turned into the exit status.
  return job_exit_status(run_directory_scan(request, stop, *database, callbacks, options));
}

const Registration DIRECTORY_COMMAND{Command{
    "directory",
    "directory (URL | --provider P --country C --keyword K) [--max N] [--keyword K] [--no-enrich] [--fast] "
    "[--db PATH]",
    "the Directory Extractor job: harvest one public directory results page (behind its robots.txt), visit each "
    "listed website for contacts unless --no-enrich, save each directory row and print it as a JSON line; --max "
    "defaults to 50. Ctrl-C stops after the row in hand; a second Ctrl-C exits at once. --fast shortens the "
    "harvest's waits, for a page on this machine only.",
    {{"provider", true},
     {"country", true},
     {"keyword", true},
     {"max", true},
     {"no-enrich", false},
     {"fast", false},
     DB_OPTION},
    run_directory,
}};

}  // namespace
}  // namespace ft::cli
