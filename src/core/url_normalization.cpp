#include "core/url_normalization.h"

#include <arpa/inet.h>
#include <idna.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "core/ascii.h"
#include "core/text.h"
#include "core/url_parts.h"

namespace ft {
namespace {

constexpr std::string_view TRIMMED_PUNCTUATION = "\"'<>()[]{}.,;";
// At the end a space uncovered by the punctuation goes too: the next cleaning would drop it, and
// the address would change when normalized again.
constexpr std::string_view TRIMMED_AT_END = "\"'<>()[]{}.,; ";
constexpr size_t MAX_LABEL_LENGTH = 63;

// The authority of text that may or may not begin with a scheme and "//".
std::string_view authority_of(std::string_view text) {
  const size_t slashes = text.find("//");
  const size_t first_delimiter = text.find_first_of("/?#");
  if (slashes == std::string_view::npos || slashes != first_delimiter) return text.substr(0, first_delimiter);
  const std::string_view rest = text.substr(slashes + 2);
  return rest.substr(0, rest.find_first_of("/?#"));
}

std::string_view trim_punctuation(std::string_view text) {
  const size_t first = text.find_first_not_of(TRIMMED_PUNCTUATION);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(TRIMMED_AT_END);
  if (last == std::string_view::npos) return {};  // only spaces between the punctuation
  std::string_view trimmed = text.substr(first, last - first + 1);
  // "http://[::1]" would lose the bracket that closes its host and become unreadable.
  const std::string_view authority = authority_of(trimmed);
  const bool authority_ends_text = authority.data() + authority.size() == trimmed.data() + trimmed.size();
  if (authority_ends_text && last + 1 < text.size() && text[last + 1] == ']' &&
      authority.find('[') != std::string_view::npos && authority.find(']') == std::string_view::npos) {
    trimmed = text.substr(first, last - first + 2);
  }
  return trimmed;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view lower_prefix) {
  if (text.size() < lower_prefix.size()) return false;
  return std::equal(lower_prefix.begin(), lower_prefix.end(), text.begin(), [](char expected, char actual) {
    return expected == (actual >= 'A' && actual <= 'Z' ? static_cast<char>(actual - 'A' + 'a') : actual);
  });
}

std::string with_scheme(std::string_view text) {
  if (text.starts_with("//")) return "https:" + std::string(text);
  if (starts_with_ignoring_case(text, "http://") || starts_with_ignoring_case(text, "https://")) {
    return std::string(text);
  }
  return "https://" + std::string(text);
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool is_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

// Labels of an internationalised host: separated by the full stop and by its ideographic,
// full-width and half-width forms (U+3002, U+FF0E, U+FF61).
std::vector<std::string_view> split_idn_labels(std::string_view host) {
  static constexpr std::string_view WIDE_DOTS[] = {"\xE3\x80\x82", "\xEF\xBC\x8E", "\xEF\xBD\xA1"};
  std::vector<std::string_view> labels;
  size_t start = 0;
  size_t at = 0;
  while (at < host.size()) {
    size_t dot_length = host[at] == '.' ? 1 : 0;
    for (std::string_view dot : WIDE_DOTS) {
      if (dot_length == 0 && host.substr(at).starts_with(dot)) dot_length = dot.size();
    }
    if (dot_length == 0) {
      ++at;
      continue;
    }
    labels.push_back(host.substr(start, at - start));
    at += dot_length;
    start = at;
  }
  labels.push_back(host.substr(start));
  return labels;
}

bool has_valid_label_length(std::string_view label) { return !label.empty() && label.size() <= MAX_LABEL_LENGTH; }

// An ASCII host passes unchanged when its labels have usable lengths; one trailing dot is fine.
std::optional<std::string> ascii_host_to_ascii(std::string_view host) {
  const std::vector<std::string_view> labels = split(host, '.');
  for (size_t i = 0; i + 1 < labels.size(); ++i) {
    if (!has_valid_label_length(labels[i])) return std::nullopt;
  }
  if (labels.back().size() > MAX_LABEL_LENGTH) return std::nullopt;
  return std::string(host);
}

// IDNA 2003 ToASCII of one label: Nameprep, then Punycode with the "xn--" prefix when needed.
std::optional<std::string> label_to_ascii(std::string_view label) {
  if (is_ascii(label)) {
    if (!has_valid_label_length(label)) return std::nullopt;
    return std::string(label);
  }
  // The conversion reads a C string; a NUL would silently cut the label short.
  if (label.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string input(label);
  char* converted = nullptr;
  const int status = idna_to_ascii_8z(input.c_str(), &converted, IDNA_ALLOW_UNASSIGNED);
  const std::unique_ptr<char, decltype(&std::free)> owned(converted, &std::free);
  if (status != IDNA_SUCCESS || converted == nullptr) return std::nullopt;
  std::string ascii(converted);
  if (!has_valid_label_length(ascii)) return std::nullopt;
  return ascii;
}

std::optional<std::string> host_to_ascii(std::string_view host) {
  if (is_ascii(host)) return ascii_host_to_ascii(host);
  std::vector<std::string_view> labels = split_idn_labels(host);
  const bool trailing_dot = labels.size() > 1 && labels.back().empty();
  if (trailing_dot) labels.pop_back();
  std::string ascii;
  for (std::string_view label : labels) {
    const std::optional<std::string> converted = label_to_ascii(label);
    if (!converted) return std::nullopt;
    if (!ascii.empty()) ascii += '.';
    ascii += *converted;
  }
  if (trailing_dot) ascii += '.';
  return ascii_lower(std::move(ascii));
}

bool is_decimal_octet(std::string_view text) {
  if (text.empty() || text.size() > 3 || !is_digits(text)) return false;
  if (text.size() > 1 && text[0] == '0') return false;
  return std::stoi(std::string(text)) <= 255;
}

bool is_ipv4_literal(std::string_view host) {
  const std::vector<std::string_view> parts = split(host, '.');
  return parts.size() == 4 && std::all_of(parts.begin(), parts.end(), is_decimal_octet);
}

bool is_host_name_label(std::string_view label) {
  if (!has_valid_label_length(label) || label.front() == '-' || label.back() == '-') return false;
  return std::all_of(label.begin(), label.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

bool is_valid_host_name(std::string_view host) {
  while (host.ends_with('.')) host.remove_suffix(1);
  const std::vector<std::string_view> labels = split(host, '.');
  if (labels.size() < 2 || !std::all_of(labels.begin(), labels.end(), is_host_name_label)) return false;
  return !is_digits(labels.back());
}

// Only a plain IPv6 address (no zone, no IPvFuture form) opens alike in the HTTP client and the browser.
bool is_openable_ipv6(const std::string& host) {
  in6_addr parsed{};
  return inet_pton(AF_INET6, host.c_str(), &parsed) == 1;
}

std::optional<std::string> ascii_host_of(const AuthorityParts& authority) {
  if (authority.bracketed) {
    if (!is_openable_ipv6(authority.host)) return std::nullopt;
    return "[" + authority.host + "]";
  }
  std::optional<std::string> host = host_to_ascii(authority.host);
  if (!host) return std::nullopt;
  if (*host != "localhost" && !is_ipv4_literal(*host) && !is_valid_host_name(*host)) return std::nullopt;
  return host;
}

// The port as written into the address: nothing for no port, an empty port and port 0.
std::optional<std::string> normalized_port(const AuthorityParts& authority) {
  const std::string& port = authority.port;
  if (port.empty()) return std::string();
  if (!is_digits(port)) return std::nullopt;
  const size_t first_significant = port.find_first_not_of('0');
  if (first_significant == std::string::npos) return std::string();
  const std::string digits = port.substr(first_significant);
  if (digits.size() > 5 || std::stol(digits) > 65535) return std::nullopt;
  return ":" + digits;
}

std::string normalize_once(std::string_view url) {
  const std::string cleaned = clean_text(url);
  const std::string_view trimmed = trim_punctuation(cleaned);
  if (trimmed.empty()) return {};
  const UrlParts parts = split_url(with_scheme(trimmed));
  const AuthorityParts authority = split_authority(parts.authority);
  if (authority.host.empty() || !authority.username.empty() || !authority.password.empty()) return {};
  const std::optional<std::string> host = ascii_host_of(authority);
  const std::optional<std::string> port = normalized_port(authority);
  if (!host || !port) return {};

  std::string normalized = parts.scheme + "://" + *host + *port;
  normalized += parts.path.empty() ? "/" : parts.path;
  if (!parts.params.empty()) normalized += ";" + parts.params;
  if (!parts.query.empty()) normalized += "?" + parts.query;
  return normalized;
}

}  // namespace

std::string normalize_url(std::string_view url) {
  try {
    // Dropping a fragment or an empty query can leave an end that the trimming would take off, so
    // settle on the address that normalizes to itself. Each further round only shortens it.
    std::string normalized = normalize_once(url);
    for (std::string again = normalize_once(normalized); again != normalized; again = normalize_once(normalized)) {
      normalized = std::move(again);
    }
    return normalized;
  } catch (const UrlError&) {
    return {};
  }
}

}  // namespace ft
