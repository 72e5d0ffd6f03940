#include "browser/proxy_flags.h"

#include <algorithm>
#include <cctype>

#include "browser/proxy_login.h"

namespace ft::browser {

namespace {

// An IPv4 address or range, with or without a port.
bool is_address_or_range(const std::string& entry) {
  const std::string host = entry.substr(0, entry.find(':'));
  return entry.find('/') != std::string::npos ||
         std::all_of(host.begin(), host.end(), [](unsigned char c) { return std::isdigit(c) || c == '.'; });
}

// Adds one item to a ';'-separated list.
void append_listed(std::string& list, const std::string& item) {
  if (!list.empty()) list += ';';
  list += item;
}

// no_proxy's "example.com" and ".example.com" both mean the domain and every name under it;
// Chromium needs the two rules spelled out, and IPv6 addresses in brackets.
void add_bypass_rules(const std::string& entry, std::string& rules) {
  auto add = [&rules](const std::string& rule) { append_listed(rules, rule); };
  const std::string host = entry.front() == '.' ? entry.substr(1) : entry;
  if (host.empty()) return;
  const bool ipv6 = std::count(host.begin(), host.end(), ':') > 1;
  if (ipv6 && host.front() != '[' && host.find('/') == std::string::npos) {
    add("[" + host + "]");
  } else if (ipv6 || is_address_or_range(host)) {
    add(host);
  } else {
    add(host);
    add("*." + host);
  }
}

}  // namespace

std::vector<std::string> chromium_proxy_flags(const ProxyEnvironment& proxy) {
  if (proxy.http.empty() && proxy.https.empty()) return {};
  if (std::find(proxy.bypass.begin(), proxy.bypass.end(), "*") != proxy.bypass.end()) return {};
  std::string servers;
  // Anyone on the machine can read a command line: the proxy's login stays out of it.
  if (!proxy.http.empty()) append_listed(servers, "http=" + without_credentials(proxy.http));
  if (!proxy.https.empty()) append_listed(servers, "https=" + without_credentials(proxy.https));
  std::string rules;
  for (const auto& entry : proxy.bypass) add_bypass_rules(entry, rules);
  if (proxy.proxy_loopback) append_listed(rules, "<-loopback>");
  std::vector<std::string> flags{"--proxy-server=" + servers};
  if (!rules.empty()) flags.push_back("--proxy-bypass-list=" + rules);
  return flags;
}

}  // namespace ft::browser
