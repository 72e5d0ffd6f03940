/*
 * Cuts URL text into its parts, puts parts back together, and resolves a reference against a base.
 * split_url takes pieces off one string in a fixed order (scheme, authority, fragment, query,
 * parameters) and what remains is the path. Unreadable brackets and authorities that change
 * meaning under NFKC end in a UrlError. resolve_reference splits both sides, chooses each part
 * from one or the other, and has recompose write the result. The functions share no mutable state,
 * so each can be called on its own.
 */
#include "core/url_parts.h"

#include <arpa/inet.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>

#include "core/ascii.h"

namespace ft {
namespace {

// Schemes whose last path segment may carry ";" parameters, and schemes that resolve relative
// references; the lists of the usual URL libraries, so odd schemes behave as elsewhere.
constexpr std::array<std::string_view, 16> SCHEMES_WITH_PARAMS = {"",      "ftp",   "hdl",  "prospero", "http",  "imap",
                                                                  "https", "shttp", "rtsp", "rtsps",    "rtspu", "sip",
                                                                  "sips",  "mms",   "sftp", "tel"};
constexpr std::array<std::string_view, 20> RELATIVE_SCHEMES = {
    "",    "ftp",      "http", "gopher", "nntp",  "imap", "wais", "file",    "https", "shttp",
    "mms", "prospero", "rtsp", "rtsps",  "rtspu", "sftp", "svn",  "svn+ssh", "ws",    "wss"};

// The comparison is exact, so the word must already be lower case; split_url lower-cases the
// scheme before it looks it up.
template <size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_scheme_char(char c) { return is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.'; }
bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
bool is_hex_digit(char c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Full Unicode lower-casing for hosts written with non-ASCII letters.
std::string lower_host(std::string_view host) {
  if (is_ascii(host)) return ascii_lower(host);
  std::string out;
  // ICU replaces ill-formed UTF-8 with U+FFFD here, so the host that comes out is valid UTF-8 even
  // when the input was not.
  icu::UnicodeString::fromUTF8(icu::StringPiece(host.data(), static_cast<int32_t>(host.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

// What browsers do before parsing: leading controls and spaces go, and so do tabs and line
// breaks anywhere (they creep into href attributes that wrap across lines).
std::string strip_url_noise(std::string_view url) {
  size_t start = 0;
  while (start < url.size() && static_cast<unsigned char>(url[start]) <= 0x20) ++start;
  std::string out;
  out.reserve(url.size() - start);
  for (char c : url.substr(start)) {
    if (c != '\t' && c != '\r' && c != '\n') out.push_back(c);
  }
  return out;
}

// Accepts an address with an optional zone: for "fe80::1%eth0" inet_pton sees just "fe80::1". An
// empty zone or a second "%" is refused. Without a "%" the substr below takes the whole text.
bool is_ipv6_address(std::string_view text) {
  const size_t percent = text.find('%');
  if (percent != std::string_view::npos) {
    const std::string_view zone = text.substr(percent + 1);
    if (zone.empty() || zone.find('%') != std::string_view::npos) return false;
  }
  const std::string address(text.substr(0, percent));
  in6_addr parsed{};
  return inet_pton(AF_INET6, address.c_str(), &parsed) == 1;
}

// The form is "v", at least one hexadecimal digit, a dot and at least one more character, so
// "v1.a" is the shortest that passes. What follows the dot is not examined.
bool is_ipvfuture(std::string_view text) {
  if (text.size() < 4 || (text[0] != 'v' && text[0] != 'V')) return false;
  const size_t dot = text.find('.', 1);
  if (dot == std::string_view::npos || dot == 1 || dot + 1 == text.size()) return false;
  return std::all_of(text.begin() + 1, text.begin() + static_cast<std::ptrdiff_t>(dot), is_hex_digit);
}

// The first letter picks the check. No IPv6 address begins with "v", so the two forms cannot be
// confused.
void check_bracketed_host(std::string_view host) {
  if (host.starts_with('v') || host.starts_with('V')) {
    if (!is_ipvfuture(host)) throw UrlError("Invalid IPvFuture host in URL: [" + std::string(host) + "]");
  } else if (!is_ipv6_address(host)) {
    throw UrlError("Invalid IPv6 host in URL: [" + std::string(host) + "]");
  }
}

// Square brackets must pair up, stand at the start of the host, be followed by nothing or a
// port, and enclose an IPv6 address or an IPvFuture form.
void check_brackets(std::string_view authority) {
  const bool has_open = authority.find('[') != std::string_view::npos;
  const bool has_close = authority.find(']') != std::string_view::npos;
  const std::string unbalanced = "Invalid IPv6 URL: unbalanced square brackets in " + std::string(authority);
  if (has_open != has_close) throw UrlError(unbalanced);
  if (!has_open) return;
  const size_t open = authority.find('[');
  const size_t close = authority.find(']', open);
  // Both kinds of bracket can be present in the wrong order: in "]a[" no closing bracket follows
  // the opening one.
  if (close == std::string_view::npos) throw UrlError(unbalanced);
  // This checks the first pair wherever it stands, which may be in the user information. The steps
  // below look at the host alone, after the last "@".
  check_bracketed_host(authority.substr(open + 1, close - open - 1));

  const size_t at = authority.rfind('@');
  const std::string_view hostinfo = at == std::string_view::npos ? authority : authority.substr(at + 1);
  const size_t host_open = hostinfo.find('[');
  if (host_open == std::string_view::npos) return;
  const size_t host_close = hostinfo.find(']', host_open);
  // The bracket must open the host: "a[::1]" fails here, while "[::1]80" gets past and fails on
  // the text after the bracket. "[::1]" and "[::1]:80" pass both tests.
  if (host_open != 0 || host_close == std::string_view::npos) {
    throw UrlError("Invalid IPv6 URL: misplaced square brackets in " + std::string(authority));
  }
  const std::string_view after = hostinfo.substr(host_close + 1);
  if (!after.empty() && after[0] != ':') {
    throw UrlError("Invalid IPv6 URL: text after the closing bracket in " + std::string(authority));
  }
  // Not redundant when the user information has brackets too: in "[::1]@[zz]" the earlier check
  // saw "::1", and this one refuses "zz".
  check_bracketed_host(hostinfo.substr(1, host_close - 1));
}

// A non-ASCII authority must not turn into a different one under NFKC: characters such
// as U+2100 (ACCOUNT OF) would otherwise smuggle in a "/" or an "@".
void check_nfkc(std::string_view authority) {
  // NFKC leaves ASCII as it is, so plain hosts need no ICU work.
  if (is_ascii(authority)) return;
  std::string without_delimiters;
  for (char c : authority) {
    // Delimiters written in the authority itself are legitimate and are left out first. One that
    // is found after normalization must then have come from another character.
    if (c != '@' && c != ':' && c != '#' && c != '?') without_delimiters.push_back(c);
  }
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  if (U_FAILURE(status)) throw UrlError("Unicode normalisation is unavailable");
  const icu::UnicodeString source = icu::UnicodeString::fromUTF8(without_delimiters);
  const icu::UnicodeString normalized = nfkc->normalize(source, status);
  if (U_FAILURE(status)) throw UrlError("Unicode normalisation failed for " + std::string(authority));
  if (normalized == source) return;
  for (char16_t delimiter : {u'/', u'?', u'#', u'@', u':'}) {
    // U+2100, for example, normalizes to "a/c", so its "/" is found here and the URL is refused.
    if (normalized.indexOf(delimiter) >= 0) {
      throw UrlError("Invalid URL: the network location '" + std::string(authority) +
                     "' contains characters that turn into delimiters under NFKC normalisation");
    }
  }
}

// The path as the resolution algorithm sees it: with its ";" parameters.
std::string full_path(const UrlParts& parts) { return parts.has_params ? parts.path + ";" + parts.params : parts.path; }

// Moves the path from input to output one segment at a time, dropping "." and letting ".." take
// back the last segment written. For "/a/b/../c" the output grows to "/a/b", shrinks to "/a" at
// "/../", and ends as "/a/c".
std::string remove_dot_segments(std::string_view path) {
  std::string input(path);
  std::string output;
  while (!input.empty()) {
    if (input.starts_with("../")) {
      input.erase(0, 3);
    } else if (input.starts_with("./")) {
      input.erase(0, 2);
    } else if (input.starts_with("/./")) {
      // Two of the three characters go, so the second slash stays to begin the next segment.
      input.erase(0, 2);
    } else if (input == "/.") {
      input = "/";
    } else if (input.starts_with("/../") || input == "/..") {
      // A final "/.." leaves "/" behind, so the result keeps its trailing slash: "/a/b/.." gives
      // "/a/".
      input = input.size() == 3 ? std::string("/") : input.substr(3);
      const size_t last = output.rfind('/');
      // With nothing left to take back the output just stays empty, so ".." cannot climb above the
      // root: "/../x" gives "/x".
      output.erase(last == std::string::npos ? 0 : last);
    } else if (input == "." || input == "..") {
      input.clear();
    } else {
      // The search starts at 1 so that a leading slash goes along with its segment. Each pass
      // therefore consumes at least one character, and the loop ends.
      const size_t next = input.find('/', 1);
      output += input.substr(0, next);
      input.erase(0, next == std::string::npos ? input.size() : next);
    }
  }
  return output;
}

// The reference replaces whatever follows the base's last slash: "/a/b" with "c" gives "/a/c". A
// base with an authority but no path gets a "/" first, so that "c" does not run into the host. A
// base path without a slash contributes nothing.
std::string merge_paths(const UrlParts& base, std::string_view reference_path) {
  const std::string base_path = full_path(base);
  std::string merged;
  if (base.has_authority && base_path.empty()) {
    merged = "/";
  } else if (const size_t last_slash = base_path.rfind('/'); last_slash != std::string::npos) {
    merged = base_path.substr(0, last_slash + 1);
  }
  merged.append(reference_path);
  return merged;
}

// The parts chosen for the result. The path already includes its ";" parameters, and the flags
// tell a part that is present but empty from one that is absent.
struct Resolved {
  std::string scheme;
  std::string authority;
  std::string path;
  std::string query;
  std::string fragment;
  bool has_authority = false;
  bool has_query = false;
  bool has_fragment = false;
};

// The flags, not the texts, decide on "?" and "#", so an address ending in a bare "?" keeps it.
std::string recompose(const Resolved& target) {
  std::string out;
  if (!target.scheme.empty()) out += target.scheme + ":";
  // A path that begins with "//" needs an (empty) authority in front, or it would read as one.
  if (target.has_authority || target.path.starts_with("//")) out += "//" + target.authority;
  out += target.path;
  if (target.has_query) out += "?" + target.query;
  if (target.has_fragment) out += "#" + target.fragment;
  return out;
}

}  // namespace

UrlParts split_url(std::string_view url_text) {
  std::string url = strip_url_noise(url_text);
  UrlParts parts;

  // The text before the first ":" is a scheme only if it starts with a letter and holds scheme
  // characters throughout. "/a:b" therefore has none, but "host:80" reads as scheme "host" and
  // path "80", so a caller with a bare host must put a scheme or "//" in front.
  const size_t colon = url.find(':');
  if (colon != std::string::npos && colon > 0 && is_ascii_alpha(url[0]) &&
      std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon), is_scheme_char)) {
    parts.scheme = ascii_lower(std::string_view(url).substr(0, colon));
    url.erase(0, colon + 1);
  }

  if (url.starts_with("//")) {
    const size_t end = url.find_first_of("/?#", 2);
    parts.authority = url.substr(2, end == std::string::npos ? std::string::npos : end - 2);
    parts.has_authority = true;
    url.erase(0, end == std::string::npos ? url.size() : end);
    check_brackets(parts.authority);
  }

  // The fragment must go before the query, because a "?" after "#" belongs to the fragment:
  // "/p#a?b" has the fragment "a?b" and no query.
  if (const size_t hash = url.find('#'); hash != std::string::npos) {
    parts.fragment = url.substr(hash + 1);
    parts.has_fragment = true;
    url.erase(hash);
  }
  if (const size_t question = url.find('?'); question != std::string::npos) {
    parts.query = url.substr(question + 1);
    parts.has_query = true;
    url.erase(question);
  }
  check_nfkc(parts.authority);

  if (contains(SCHEMES_WITH_PARAMS, parts.scheme)) {
    const size_t last_slash = url.rfind('/');
    // Starting at the last slash keeps a ";" in earlier segments within the path: "/a;x/b;y" gives
    // path "/a;x/b" and parameters "y". The query is already gone, so a ";" in it is not touched.
    const size_t semicolon = url.find(';', last_slash == std::string::npos ? 0 : last_slash);
    if (semicolon != std::string::npos) {
      parts.params = url.substr(semicolon + 1);
      parts.has_params = true;
      url.erase(semicolon);
    }
  }
  parts.path = std::move(url);
  return parts;
}

// A part is written when its flag is set or its text is not empty, so parts filled in by hand
// without flags are not lost, and empty ones that were present keep their delimiter.
std::string join_url(const UrlParts& parts) {
  std::string out;
  if (!parts.scheme.empty()) out += parts.scheme + ":";
  if (parts.has_authority || !parts.authority.empty()) {
    out += "//" + parts.authority;
    // Without this slash the path would read as more of the host: authority "h" and path "p" give
    // "//h/p".
    if (!parts.path.empty() && parts.path[0] != '/') out += "/";
  } else if (parts.path.starts_with("//")) {
    out += "//";  // keeps a path that begins with "//" from reading as an authority
  }
  out += parts.path;
  if (parts.has_params || !parts.params.empty()) out += ";" + parts.params;
  if (parts.has_query || !parts.query.empty()) out += "?" + parts.query;
  if (parts.has_fragment || !parts.fragment.empty()) out += "#" + parts.fragment;
  return out;
}

AuthorityParts split_authority(std::string_view authority) {
  // Has to come first: the bracketed branch below relies on a closing bracket being there.
  check_brackets(authority);
  AuthorityParts parts;
  std::string_view hostinfo = authority;
  // Splitting at the last "@" leaves earlier ones in the user information: "u@x@h" has username
  // "u@x" and host "h".
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    parts.has_userinfo = true;
    const std::string_view userinfo = authority.substr(0, at);
    hostinfo = authority.substr(at + 1);
    // The first colon ends the username and later ones belong to the password, so "u:p:q" gives
    // "u" and "p:q".
    const size_t colon = userinfo.find(':');
    parts.username = std::string(userinfo.substr(0, colon));
    if (colon != std::string_view::npos) {
      parts.password = std::string(userinfo.substr(colon + 1));
      parts.has_password = true;
    }
  }
  std::string_view host = hostinfo;
  if (hostinfo.starts_with('[')) {
    const size_t close = hostinfo.find(']');
    // In "[::1]:80" the closing bracket is at index 4, so the host is the 3 characters from index
    // 1.
    host = hostinfo.substr(1, close - 1);
    parts.bracketed = true;
    const std::string_view after = hostinfo.substr(close + 1);
    parts.has_port = after.starts_with(':');
    if (parts.has_port) parts.port = std::string(after.substr(1));
  } else if (const size_t colon = hostinfo.find(':'); colon != std::string_view::npos) {
    host = hostinfo.substr(0, colon);
    // The port is all that follows the first colon and is not checked for digits; "h:" gives an
    // empty port with has_port set.
    parts.port = std::string(hostinfo.substr(colon + 1));
    parts.has_port = true;
  }
  // A zone identifier after "%" keeps its case; only the address part is lower-cased.
  const size_t percent = host.find('%');
  parts.host = lower_host(host.substr(0, percent));
  if (percent != std::string_view::npos) parts.host += std::string(host.substr(percent));
  return parts;
}

std::string resolve_reference(std::string_view base_text, std::string_view reference_text) {
  // This returns before either side is split, so with an empty base even an unreadable reference
  // comes back without a UrlError.
  if (base_text.empty()) return std::string(reference_text);
  const UrlParts base = split_url(base_text);
  const UrlParts reference = split_url(reference_text);

  // A reference in another scheme, or in one without relative references, is already complete.
  const std::string& scheme = reference.scheme.empty() ? base.scheme : reference.scheme;
  if (scheme != base.scheme || !contains(RELATIVE_SCHEMES, scheme)) return std::string(reference_text);

  Resolved target;
  target.scheme = scheme;
  // The fragment comes from the reference in every case below; the base's is dropped.
  target.fragment = reference.fragment;
  target.has_fragment = reference.has_fragment;
  const std::string reference_path = full_path(reference);
  // An empty authority ("//" or "///path") keeps the base's host, as the usual URL
  // libraries do, instead of producing an address without a host.
  if (reference.has_authority && !reference.authority.empty()) {
    target.authority = reference.authority;
    target.has_authority = true;
    target.path = remove_dot_segments(reference_path);
    target.query = reference.query;
    target.has_query = reference.has_query;
  } else {
    target.authority = base.authority;
    target.has_authority = base.has_authority;
    if (reference_path.empty()) {
      target.path = full_path(base);
      target.query = reference.has_query ? reference.query : base.query;
      target.has_query = reference.has_query || base.has_query;
    } else {
      target.path =
          remove_dot_segments(reference_path.starts_with('/') ? reference_path : merge_paths(base, reference_path));
      target.query = reference.query;
      target.has_query = reference.has_query;
    }
  }
  return recompose(target);
}

}  // namespace ft
