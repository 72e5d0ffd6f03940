#pragma once
// A lenient URL splitter in the manner of the generic URI syntax, and reference resolution on it.
// Lenient: it accepts what browsers and real pages write (spaces, odd characters, missing parts)
// and fails only where the host part is unreadable (unbalanced or invalid square brackets, or a
// non-ASCII authority that gains "/", "?", "#", "@" or ":" under NFKC).
#include <stdexcept>
#include <string>
#include <string_view>

namespace ft {

class UrlError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

struct UrlParts {
  std::string scheme;          // lower-cased; empty when the text has none
  std::string authority;       // [user information "@"] host [":" port] as written, after "//" up to "/", "?" or "#"
  std::string path;            // without the ";" parameters of its last segment
  std::string params;          // the ";" parameters of the last path segment, without the ";"
  std::string query;           // without the "?"
  std::string fragment;        // without the "#"
  bool has_authority = false;  // "//" was present (an empty authority still counts)
  bool has_params = false;
  bool has_query = false;
  bool has_fragment = false;
};

// Throws UrlError as described above.
UrlParts split_url(std::string_view url);

// The inverse of split_url: puts the parts back together as written.
std::string join_url(const UrlParts& parts);

struct AuthorityParts {
  std::string username;  // before the first ":" of the user information
  std::string password;  // after that ":"
  std::string host;      // lower-cased; without square brackets for a bracketed literal
  std::string port;      // the text after the host's ":", as written
  bool has_userinfo = false;
  bool has_password = false;
  bool has_port = false;
  bool bracketed = false;  // the host was written in square brackets (IPv6 or IPvFuture)
};

// Splits an authority at its last "@" and the host's ":". Throws UrlError for unbalanced
// or invalid square brackets.
AuthorityParts split_authority(std::string_view authority);

// RFC 3986 reference resolution of `reference` against `base`, leniently, as browsers and the
// usual URL libraries do for http(s) addresses. An empty base leaves the reference unchanged.
// Throws UrlError when either side cannot be split.
std::string resolve_reference(std::string_view base, std::string_view reference);

}  // namespace ft
