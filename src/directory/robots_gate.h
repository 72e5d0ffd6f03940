#pragma once
// The robots.txt gate in front of every directory page: one plain request for the origin's
// robots.txt, judged strictly (only a missing file means "no restrictions").
#include <cstddef>
#include <string>
#include <string_view>

#include "web/http_client.h"

namespace ft {

// Decoded text of robots.txt beyond this is ignored; the rules are read from what came before.
inline constexpr std::size_t MAX_ROBOTS_BYTES = 500 * 1024;

struct RobotsVerdict {
  bool allowed = false;
  std::string reason;
};

// `url` is an absolute http(s) page address that passed normalize_url. Never throws for network
// trouble: every failure is a refusing verdict with its reason. `settings` is the HTTP client's;
// the product always uses the defaults.
RobotsVerdict check_robots(std::string_view url, const HttpSettings& settings = {});

}  // namespace ft
