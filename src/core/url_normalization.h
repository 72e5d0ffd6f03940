#pragma once
// Website addresses as the application stores and fetches them.
#include <string>
#include <string_view>

namespace ft {

// The canonical absolute http(s) form of a website address that a user, a file or a page gave,
// or empty text when it is not a usable website address. Never throws.
//
// A bracketed IPv6 host is written back in brackets ("https://[::1]:8080/") so that the HTTP
// client and the browser read the same host, and keeps its closing bracket when it ends the
// text; IPvFuture forms and IPv6 zone identifiers are rejected because the browser cannot open
// such an address.
std::string normalize_url(std::string_view url);

}  // namespace ft
