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

// The robots.txt address of the page's origin, or empty text with `error` set.
std::string robots_address(std::string_view url, std::string& error);

// Sites that gate robots.txt behind a bot check or a login answer with an HTML page.
bool is_verification_page(const HttpResponseHead& head);

// The robots.txt at that address, in one plain request with this product's user agent: its text
// up to MAX_ROBOTS_BYTES, left unread for an error or an HTML page. Throws HttpError.
HttpResponse fetch_robots_file(const std::string& address, const HttpSettings& settings);

// `url` is an absolute http(s) page address that passed normalize_url. Never throws for network
// trouble: every failure is a refusing verdict with its reason. `settings` is the HTTP client's;
// the product always uses the defaults.
RobotsVerdict check_robots(std::string_view url, const HttpSettings& settings = {});

}  // namespace ft
