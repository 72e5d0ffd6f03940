#pragma once
#include <string_view>

namespace ft::cli {

// True when the address's host is this machine, written literally: a dotted-quad 127.0.0.0/8
// address, localhost or [::1], without user information, "\", spaces or control characters.
// Test-site options that shorten the product's pacing accept nothing else, so no public site is
// ever hit faster than the product's own pacing, whichever way a browser reads the address.
bool is_loopback_address(std::string_view url);

}  // namespace ft::cli
