#pragma once
// The proxy of the standard environment variables, read the way libcurl reads them, so the HTTP
// client and Chromium always go the same way.
#include <string>
#include <vector>

namespace ft {

struct ProxyEnvironment {
  // http_proxy in lower case only (HTTP_PROXY may be set from a request's "Proxy:" header where a
  // web server runs a program), else all_proxy / ALL_PROXY.
  std::string http;
  // https_proxy / HTTPS_PROXY, else all_proxy / ALL_PROXY.
  std::string https;
  // no_proxy / NO_PROXY, one entry per name, domain, address or address range.
  std::vector<std::string> bypass;
  // Test sites only (FERNTRACE_PROXY_LOOPBACK=1): loopback addresses go through the proxy as well,
  // so a proxy test needs no address outside this machine.
  bool proxy_loopback = false;
};

ProxyEnvironment read_proxy_environment();

// The names and ranges that never go through a proxy.
inline const std::vector<std::string> LOOPBACK_HOSTS{"localhost", "127.0.0.0/8", "::1"};

}  // namespace ft
