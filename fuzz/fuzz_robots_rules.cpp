// The robots.txt matcher over arbitrary rules, agent and path: it never throws, answers alike
// every time, and keeps the rules' plain meanings: no rules allow everything, "Disallow: /" for
// every agent blocks everything, and a trailing comment, a byte-order mark, an empty group for
// every agent, or the case of the agent's letters changes nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/url_parts.h"
#include "directory/robots_rules.h"
#include "fuzz_check.h"
#include "input_lines.h"

namespace {

std::string ascii_upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

bool splits(const std::string& url) {
  try {
    ft::split_url(url);
    return true;
  } catch (const ft::UrlError&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The agent, then the path after "https://example.com/", each on a line of its own; the rules follow.
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string agent(ft::fuzz::take_line(input));
  const std::string url = "https://example.com/" + std::string(ft::fuzz::take_line(input));
  const std::string content(input);

  const bool allowed = ft::_robots_can_fetch(content, url, agent);
  FT_FUZZ_CHECK(ft::_robots_can_fetch(content, url, agent) == allowed, "the same question gets the same answer");
  if (!splits(url)) {
    FT_FUZZ_CHECK(!allowed, "an unreadable address is not allowed");
    return 0;
  }
  FT_FUZZ_CHECK(ft::_robots_can_fetch("", url, agent), "no rules allow everything");
  FT_FUZZ_CHECK(!ft::_robots_can_fetch("User-agent: *\nDisallow: /\n", url, agent),
                "Disallow: / for every agent blocks everything");
  FT_FUZZ_CHECK(ft::_robots_can_fetch(content + "\n# end of rules\n", url, agent) == allowed,
                "a trailing comment changes nothing");
  FT_FUZZ_CHECK(ft::_robots_can_fetch(content + "\nUser-agent: *\nDisallow:\n", url, agent) == allowed,
                "an empty group for every agent changes nothing");
  if (!content.starts_with("\xEF\xBB\xBF")) {
    FT_FUZZ_CHECK(ft::_robots_can_fetch("\xEF\xBB\xBF" + content, url, agent) == allowed,
                  "a byte-order mark changes nothing");
  }
  FT_FUZZ_CHECK(ft::_robots_can_fetch(content, url, ascii_upper(agent)) == allowed, "agents match regardless of case");
  return 0;
}
