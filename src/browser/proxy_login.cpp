#include "browser/proxy_login.h"

#include "core/ascii.h"
#include "core/percent_encoding.h"

namespace ft::browser {
namespace {

// "scheme://userinfo@host:port/rest", each part but the host optional.
struct ProxyAddress {
  std::string scheme;  // without "://"; empty when the address names none
  std::string userinfo;
  std::string host_and_port;
  std::string rest;
};

ProxyAddress split_address(const std::string& address) {
  ProxyAddress parts;
  const std::size_t scheme_end = address.find("://");
  std::size_t start = 0;
  if (scheme_end != std::string::npos) {
    parts.scheme = address.substr(0, scheme_end);
    start = scheme_end + 3;
  }
  std::size_t end = address.find_first_of("/?#", start);
  if (end == std::string::npos) end = address.size();
  const std::string authority = address.substr(start, end - start);
  // The last "@" ends the user information: a password may hold one of its own.
  const std::size_t at = authority.rfind('@');
  if (at != std::string::npos) parts.userinfo = authority.substr(0, at);
  parts.host_and_port = at == std::string::npos ? authority : authority.substr(at + 1);
  parts.rest = address.substr(end);
  return parts;
}

// "host:port" in lower case, with the port Chromium takes for a proxy of that scheme when none is written.
std::string proxy_key(const ProxyAddress& parts) {
  const std::string host_and_port = ascii_lower(parts.host_and_port);
  const std::size_t colon = host_and_port.rfind(':');
  const std::size_t bracket = host_and_port.rfind(']');
  if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) return host_and_port;
  return host_and_port + (ascii_lower(parts.scheme) == "https" ? ":443" : ":80");
}

void add_login(const std::string& address, std::vector<ProxyLogin>& logins) {
  const ProxyAddress parts = split_address(address);
  if (parts.userinfo.empty()) return;
  const std::size_t colon = parts.userinfo.find(':');
  ProxyLogin login{proxy_key(parts), percent_decode(parts.userinfo.substr(0, colon)),
                   colon == std::string::npos ? "" : percent_decode(parts.userinfo.substr(colon + 1))};
  for (const ProxyLogin& known : logins) {
    if (known.proxy == login.proxy) return;
  }
  logins.push_back(std::move(login));
}

}  // namespace

std::string without_credentials(const std::string& proxy_address) {
  const ProxyAddress parts = split_address(proxy_address);
  if (parts.userinfo.empty() && proxy_address.find('@') == std::string::npos) return proxy_address;
  return (parts.scheme.empty() ? "" : parts.scheme + "://") + parts.host_and_port + parts.rest;
}

std::vector<ProxyLogin> proxy_logins(const ProxyEnvironment& proxy) {
  std::vector<ProxyLogin> logins;
  for (const std::string* address : {&proxy.http, &proxy.https}) {
    if (!address->empty()) add_login(*address, logins);
  }
  return logins;
}

const ProxyLogin* login_for_origin(const std::vector<ProxyLogin>& logins, const std::string& origin) {
  const std::string key = proxy_key(split_address(origin));
  for (const ProxyLogin& login : logins) {
    if (login.proxy == key) return &login;
  }
  return nullptr;
}

}  // namespace ft::browser
