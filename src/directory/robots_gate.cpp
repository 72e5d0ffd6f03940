/*
 * Decides whether a page may be fetched, by requesting the robots.txt of its origin and judging
 * the answer. The address is derived first, then the file is fetched, then status, content type
 * and rules are checked in that order. A failure on the way becomes a refusal with a reason, and
 * only a 404 permits a page without reading rules. The address and fetch steps are public because
 * the crawl-delay lookup uses them too.
 */
#include "directory/robots_gate.h"

#include "core/text.h"
#include "core/unicode_text.h"
#include "core/url_parts.h"
#include "directory/robots_rules.h"
#include "directory/user_agent.h"

namespace ft {
namespace {

RobotsVerdict unverifiable(std::string_view error) {
  return {false, "Could not verify robots.txt: " + clean_text(error)};
}

}  // namespace

std::string robots_address(std::string_view url, std::string& error) {
  try {
    const UrlParts page = split_url(url);
    if ((page.scheme != "http" && page.scheme != "https") || page.authority.empty()) {
      error = "Invalid URL '" + std::string(url) + "': an absolute http or https address is needed";
      return {};
    }
    return page.scheme + "://" + page.authority + "/robots.txt";
  } catch (const UrlError& failure) {
    error = "Invalid URL '" + std::string(url) + "': " + failure.what();
    return {};
  }
}

bool is_verification_page(const HttpResponseHead& head) {
  // A substring test, because the header often carries more, as in "text/html; charset=utf-8". A
  // missing header counts as not HTML.
  return unicode_text::lower_case(head.header("Content-Type").value_or("")).find("html") != std::string::npos;
}

HttpResponse fetch_robots_file(const std::string& address, const HttpSettings& settings) {
  BodyRequest rules_file;
  rules_file.max_bytes = MAX_ROBOTS_BYTES;
  // Only a rule file is ever read; error and verification pages are judged by their heads.
  rules_file.wanted = [](const HttpResponseHead& head) { return head.status < 400 && !is_verification_page(head); };
  HttpClient client(settings);
  return client.get(address, {"User-Agent: " + USER_AGENT, "Accept: text/plain,*/*;q=0.5"}, rules_file);
}

RobotsVerdict check_robots(std::string_view url, const HttpSettings& settings) {
  std::string address_error;
  const std::string address = robots_address(url, address_error);
  if (address.empty()) return unverifiable(address_error);

  HttpResponse response;
  try {
    response = fetch_robots_file(address, settings);
  } catch (const HttpError& failure) {
    return unverifiable(failure.what());
  }

  const long status = response.head.status;
  // Must precede the general error test below, which would refuse a 404 as well.
  if (status == 404) return {true, "No robots.txt restrictions found"};
  if (status == 401 || status == 403) return {false, "robots.txt access was refused (" + std::to_string(status) + ")"};
  if (status >= 400) return {false, "Could not verify robots.txt (HTTP " + std::to_string(status) + ")"};
  if (is_verification_page(response.head)) return {false, "robots.txt returned a verification page instead of rules"};
  // A cut line can change its meaning: "Allow: /jobs" cut to "Allow: /" would open the whole site.
  // The view points into the response, which has to stay alive until the verdict.
  const std::string_view rules = response.text_cut ? without_unfinished_last_line(response.text) : response.text;
  if (!_robots_can_fetch(rules, url, USER_AGENT)) {
    return {false, "This URL is disallowed by the website's robots.txt rules"};
  }
  return {true, "Allowed by robots.txt"};
}

}  // namespace ft
