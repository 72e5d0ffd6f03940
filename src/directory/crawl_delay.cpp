/*
 * Finds the pause a robots.txt asks for, either in text already at hand or, for a website, by
 * downloading the file through the robots gate's own request. The text is walked once, line by
 * line, with two flags telling whether the current group speaks to everyone or to this agent. Each
 * audience has its own slot, so the choice between them waits until the whole text is read.
 */
#include "directory/crawl_delay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/unicode_text.h"
#include "core/url_normalization.h"
#include "directory/robots_gate.h"
#include "directory/robots_rules.h"
#include "directory/user_agent.h"

namespace ft {

namespace {

// "Name: value" without its comment; false for a line of another form.
bool split_line(std::string_view line, std::string& name, std::string_view& value) {
  line = line.substr(0, line.find('#'));
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  name = unicode_text::lower_case(unicode_text::trim(line.substr(0, colon)));
  value = unicode_text::trim(line.substr(colon + 1));
  return true;
}

std::optional<std::chrono::milliseconds> seconds_of(std::string_view text) {
  const std::string number(text);
  char* end = nullptr;
  const double seconds = std::strtod(number.c_str(), &end);
  // strtod also accepts "inf" and "nan", hence the finite test. Empty text needs its own test,
  // because there the end pointer equals the start and looks like a full parse.
  if (number.empty() || end != number.c_str() + number.size() || !std::isfinite(seconds) || seconds < 0) {
    return std::nullopt;
  }
  // The cap comes before the conversion, so a huge number cannot overflow the integer: 2.5 gives
  // 2500 ms, 120 gives 30000 ms.
  const double capped = std::min(seconds, static_cast<double>(MAX_CRAWL_DELAY.count()));
  return std::chrono::milliseconds(static_cast<std::int64_t>(capped * 1000));
}

}  // namespace

std::optional<std::chrono::milliseconds> robots_crawl_delay(std::string_view content, std::string_view user_agent) {
  const std::string agent = unicode_text::lower_case(user_agent);
  std::optional<std::chrono::milliseconds> for_everyone;
  std::optional<std::chrono::milliseconds> for_this_agent;
  bool group_is_everyone = false;
  bool group_is_this_agent = false;
  bool reading_agents = false;  // consecutive User-agent lines name one group
  std::size_t start = 0;
  while (start <= content.size()) {
    const std::size_t end = std::min(content.find('\n', start), content.size());
    std::string name;
    std::string_view value;
    if (split_line(content.substr(start, end - start), name, value)) {
      if (name == "user-agent") {
        // Only the first User-agent line after another field clears the flags; later ones in the
        // same run add to them.
        if (!reading_agents) group_is_everyone = group_is_this_agent = false;
        reading_agents = true;
        const std::string token = unicode_text::lower_case(value);
        if (token == "*") group_is_everyone = true;
        if (!token.empty() && token != "*" && agent.find(token) != std::string::npos) group_is_this_agent = true;
      } else {
        reading_agents = false;
        if (name == "crawl-delay") {
          const auto delay = seconds_of(value);
          // The first usable number wins. An unreadable one leaves the slot empty, so a later
          // Crawl-delay for the same audience can still fill it.
          if (group_is_this_agent && !for_this_agent) for_this_agent = delay;
          if (group_is_everyone && !for_everyone) for_everyone = delay;
        }
      }
    }
    start = end + 1;
  }
  return for_this_agent ? for_this_agent : for_everyone;
}

std::optional<std::chrono::milliseconds> fetch_crawl_delay(std::string_view website, const HttpSettings& settings) {
  std::string error;
  const std::string address = robots_address(normalize_url(website), error);
  if (address.empty()) return std::nullopt;
  try {
    const HttpResponse response = fetch_robots_file(address, settings);
    if (response.head.status >= 400 || is_verification_page(response.head)) return std::nullopt;
    // Text cut at the size limit may end inside a number: "Crawl-delay: 10" cut after the 1 would
    // read as one second.
    return robots_crawl_delay(response.text_cut ? without_unfinished_last_line(response.text) : response.text,
                              USER_AGENT);
  } catch (const HttpError&) {
    return std::nullopt;
  }
}

}  // namespace ft
