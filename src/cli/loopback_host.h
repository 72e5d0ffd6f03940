#pragma once
#include <string_view>

namespace ft::cli {

// True when the address's host is this machine: 127.0.0.0/8, localhost or [::1]. Test-site
// options that shorten the product's pacing accept nothing else, so no public site is ever hit
// faster than the product's own pacing.
bool is_loopback_address(std::string_view url);

}  // namespace ft::cli
