#pragma once
// A lenient URL splitter in the manner of the generic URI syntax, and reference resolution on it.
// Lenient: it accepts what browsers and real pages write (spaces, odd characters, missing parts)
// and fails only where the host part is unreadable (unbalanced or invalid square brackets, or a
// non-ASCII network location that gains "/", "?", "#", "@" or ":" under NFKC).
#include <stdexcept>
#include <string>
#include <string_view>

namespace ft {

class UrlError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

struct UrlParts {
  std::string scheme;    // lower-cased; empty when the text has none
  std::string netloc;    // the network location as written, between "//" and the first "/", "?" or "#"
  std::string path;      // without the ";" parameters of its last segment
  std::string params;    // the ";" parameters of the last path segment, without the ";"
  std::string query;     // without the "?"
  std::string fragment;  // without the "#"
  bool has_netloc = false;  // "//" was present (an empty network location still counts)
  bool has_params = false;
  bool has_query = false;
  bool has_fragment = false;
};

// Throws UrlError as described above.
UrlParts split_url(std::string_view url);

// The inverse of split_url: puts the parts back together as written.
std::string join_url(const UrlParts& parts);

struct Authority {
  std::string username;   // before the first ":" of the user information
  std::string password;   // after that ":"
  std::string host;       // lower-cased; without square brackets for a bracketed literal
  std::string port;       // the text after the host's ":", as written
  bool has_userinfo = false;
  bool has_password = false;
  bool has_port = false;
  bool bracketed = false;  // the host was written in square brackets (IPv6 or IPvFuture)
};

// Splits a network location at its last "@" and the host's ":". Throws UrlError for unbalanced
// or invalid square brackets.
Authority split_authority(std::string_view netloc);

// RFC 3986 reference resolution of `reference` against `base`, leniently, as browsers and the
// usual URL libraries do for http(s) addresses. An empty base leaves the reference unchanged.
// Throws UrlError when either side cannot be split.
std::string resolve_reference(std::string_view base, std::string_view reference);

}  // namespace ft
