#include "cli/loopback_host.h"

#include <algorithm>
#include <string>

#include "core/url_parts.h"

namespace ft::cli {
namespace {

bool is_decimal_octet(std::string_view part) {
  if (part.empty() || part.size() > 3 ||
      !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  // A leading zero reads as octal in a browser's address parser.
  if (part.size() > 1 && part.front() == '0') return false;
  return std::stoi(std::string(part)) <= 255;
}

// 127.x.y.z written as four plain decimal numbers: the one IPv4 form every parser reads alike.
bool is_loopback_dotted_quad(std::string_view host) {
  int parts = 0;
  for (std::size_t start = 0; start <= host.size(); ++parts) {
    const std::size_t dot = std::min(host.find('.', start), host.size());
    const std::string_view part = host.substr(start, dot - start);
    if (!is_decimal_octet(part) || (parts == 0 && part != "127")) return false;
    start = dot + 1;
  }
  return parts == 4;
}

}  // namespace

bool is_loopback_address(std::string_view url) {
  // Browsers read "\" as "/" in web addresses and drop tabs and line breaks anywhere, so an
  // address holding either may name another host for the browser than for the splitter below.
  if (std::any_of(url.begin(), url.end(), [](char c) { return c == '\\' || static_cast<unsigned char>(c) <= 0x20; })) {
    return false;
  }
  std::string authority;
  AuthorityParts authority_parts;
  try {
    authority = split_url(url).authority;
    authority_parts = split_authority(authority);
  } catch (const UrlError&) {
    return false;
  }
  // Host names are mapped (IDNA) before the browser resolves them; only plain ASCII is taken as written.
  if (std::any_of(authority.begin(), authority.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x7f; })) {
    return false;
  }
  if (authority_parts.has_userinfo) return false;
  if (authority_parts.bracketed) return authority_parts.host == "::1";
  return authority_parts.host == "localhost" || is_loopback_dotted_quad(authority_parts.host);
}

}  // namespace ft::cli
