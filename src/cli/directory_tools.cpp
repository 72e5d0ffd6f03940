// Building blocks of the Directory Extractor, one at a time: the results-page address, the
// robots.txt verdict and the normalisation of a card-script payload.
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "cli/input_file.h"
#include "cli/json_output.h"
#include "core/errors.h"
#include "core/records.h"
#include "core/url_normalization.h"
#include "directory/candidate_normalization.h"
#include "directory/catalogue.h"
#include "directory/robots_gate.h"
#include "directory/robots_rules.h"
#include "directory/user_agent.h"

namespace ft::cli {
namespace {

constexpr long long DEFAULT_MAX_CANDIDATES = 50;

// Shared by robots and normalize-candidates: an address that normalize_url turns into an empty
// string is refused here, so the code after it can rely on a non-empty page.
std::string directory_page(const std::string& url) {
  std::string page = normalize_url(url);
  if (page.empty()) throw InvalidArgument("Enter a valid HTTP or HTTPS directory URL.");
  return page;
}

int run_directory_url(const Args& args) {
  if (args.positional.size() != 3) throw UsageError("expected PROVIDER COUNTRY KEYWORD");
  std::cout << build_directory_url(args.positional[0], args.positional[1], args.positional[2]) << "\n";
  return 0;
}

// Prints one verdict as a JSON object, from a local rules file or from check_robots. A disallowed
// page still exits with 0, so a script has to read "allowed" and not the status.
int run_robots(const Args& args) {
  if (args.positional.size() != 1) throw UsageError("expected one URL");
  const std::string page = directory_page(args.positional[0]);
  RobotsVerdict verdict;
  // With --rules the verdict is a plain yes or no from the matcher, so the reason text is put
  // together here; check_robots supplies its own.
  if (const auto rules = args.value("rules")) {
    const bool allowed =
        _robots_can_fetch(read_input_file(*rules, "robots.txt rules file"), page, args.value_or("agent", USER_AGENT));
    verdict = {allowed, allowed ? "Allowed by robots.txt" : "This URL is disallowed by the website's robots.txt rules"};
  } else {
    // Refused instead of ignored, since the user would otherwise take the verdict as one for the
    // agent they named.
    if (args.value("agent"))
      throw UsageError("--agent applies to --rules only; the request always sends the directory agent");
    verdict = check_robots(page);
  }
  nlohmann::ordered_json out{{"allowed", verdict.allowed}, {"reason", verdict.reason}};
  std::cout << out.dump() << std::endl;
  return 0;
}

// Options and the source address are checked before standard input is read, so a wrong command
// line fails at once instead of waiting for a payload.
int run_normalize_candidates(const Args& args) {
  if (!args.positional.empty()) throw UsageError("the candidate payload is read from standard input");
  const auto source = args.value("source-url");
  if (!source) throw UsageError("--source-url is required");
  const long long max_results = args.number_or("max", DEFAULT_MAX_CANDIDATES);
  // Only the lower bound is checked; zero and negative numbers must stop here because the value is
  // later cast to the unsigned std::size_t.
  if (max_results < 1) throw UsageError("--max takes a whole number of at least 1");
  const std::string page = directory_page(*source);

  const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  // With exceptions switched off, bad JSON comes back as a discarded value. It can then be refused
  // as input with status 2; a parse exception would reach main's general handler and give 1.
  const nlohmann::json payload = nlohmann::json::parse(input, nullptr, false);
  if (payload.is_discarded()) throw InvalidArgument("The candidate payload on standard input is not valid JSON.");

  // Made an array explicitly so that a payload yielding no rows prints [] and not null.
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (const auto& row : normalize_directory_candidates(payload, page, static_cast<std::size_t>(max_results),
                                                        args.value_or("keyword", ""))) {
    rows.push_back(to_json(to_record(row)));
  }
  // The replace handler writes U+FFFD for bytes that are not valid UTF-8; the default handler
  // would throw and lose the whole array.
  std::cout << rows.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
  return 0;
}

const Registration DIRECTORY_URL_COMMAND{Command{
    "directory-url",
    "directory-url PROVIDER COUNTRY KEYWORD",
    "Print the results-page address of a built-in directory (goodfirms, designrush, sortlist).",
    {},
    run_directory_url,
}};

const Registration ROBOTS_COMMAND{Command{
    "robots",
    "robots URL [--rules FILE] [--agent TEXT]",
    "Check a page against its site's robots.txt; with --rules, against a local file without any request.",
    {{"rules", true}, {"agent", true}},
    run_robots,
}};

const Registration NORMALIZE_CANDIDATES_COMMAND{Command{
    "normalize-candidates",
    "normalize-candidates --source-url URL [--max N] [--keyword K]",
    "Turn a card-script payload (JSON on standard input) into directory rows (a JSON array).",
    {{"source-url", true}, {"max", true}, {"keyword", true}},
    run_normalize_candidates,
}};

}  // namespace
}  // namespace ft::cli
