// extract-html: the contacts one HTML page shows, as the website scanner reads them.
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/command.h"
#include "cli/input_file.h"
#include "web/html_contacts.h"

namespace ft::cli {
namespace {

// Reads the page, extracts its contacts and prints them as one line; without --base the extractor
// gets an empty address.
int run_extract_html(const Args& args) {
  if (args.positional.empty()) throw UsageError("FILE is required");
  if (args.positional.size() > 1) throw UsageError("unexpected argument \"" + args.positional[1] + "\"");
  const std::string html = read_html_input(args.positional.front());
  const PageContacts contacts = extract_from_html(html, args.value_or("base", ""));

  // ordered_json keeps the order of insertion, so the keys come out as emails, phones,
  // social_links; a plain json object would sort them by name.
  nlohmann::ordered_json object;
  object["emails"] = contacts.emails;
  object["phones"] = contacts.phones;
  object["social_links"] = contacts.social_links;
  // Pages may hold bytes that are not UTF-8; they are replaced in the output, where the default
  // handler would throw.
  std::cout << object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
  return std::cout ? 0 : 1;
}

const Registration EXTRACT_HTML_COMMAND{Command{
    "extract-html",
    "extract-html FILE [--base URL]",
    "Print the e-mail addresses, phones and social links of an HTML file (\"-\" = standard input) as one "
    "JSON object; --base is the page's address, against which relative links are resolved.",
    {Option{"base", true}},
    run_extract_html,
}};

}  // namespace
}  // namespace ft::cli
