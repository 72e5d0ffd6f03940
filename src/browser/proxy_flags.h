#pragma once
// Chromium reads no proxy variables of its own in every setting, so the proxy of the environment
// is handed to it on the command line.
#include <string>
#include <vector>

#include "core/proxy_environment.h"

namespace ft::browser {

// --proxy-server and --proxy-bypass-list for the proxy, without any user name or password, or
// nothing when no proxy is set or no_proxy is "*". Chromium never proxies loopback addresses
// unless told to.
std::vector<std::string> chromium_proxy_flags(const ProxyEnvironment& proxy);

}  // namespace ft::browser
