/*
 * Reads the proxy settings from the environment into one structure. A variable set to an empty
 * string counts as unset, so the search moves on to the next name and finally to the shared
 * fallback.
 */
#include "core/proxy_environment.h"

#include <cstdlib>
#include <initializer_list>

namespace ft {

namespace {

std::string first_set(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (const char* value = std::getenv(name); value && *value) return value;
  }
  return {};
}

std::vector<std::string> split_entries(const std::string& list) {
  std::vector<std::string> entries;
  std::string entry;
  // The added comma ends the last entry; "a, b" gives "a" and "b", as empty pieces between
  // separators are skipped.
  for (char c : list + ",") {
    if (c == ',' || c == ' ' || c == '\t') {
      if (!entry.empty()) entries.push_back(entry);
      entry.clear();
    } else {
      entry += c;
    }
  }
  return entries;
}

}  // namespace

ProxyEnvironment read_proxy_environment() {
  ProxyEnvironment proxy;
  const std::string all = first_set({"all_proxy", "ALL_PROXY"});
  proxy.http = first_set({"http_proxy"});
  if (proxy.http.empty()) proxy.http = all;
  proxy.https = first_set({"https_proxy", "HTTPS_PROXY"});
  if (proxy.https.empty()) proxy.https = all;
  proxy.bypass = split_entries(first_set({"no_proxy", "NO_PROXY"}));
  proxy.proxy_loopback = first_set({"FERNTRACE_PROXY_LOOPBACK"}) == "1";
  return proxy;
}

}  // namespace ft
