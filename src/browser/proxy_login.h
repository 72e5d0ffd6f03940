#pragma once
// A proxy's user name and password, taken out of the address that carried them
// ("http://user:secret@proxy:3128"): Chromium is told the proxy without them, where every user of
// the machine could read them, and the driver answers the proxy's challenge from memory instead.
#include <string>
#include <vector>

#include "core/proxy_environment.h"

namespace ft::browser {

struct ProxyLogin {
  std::string proxy;  // "host:port", the host in lower case
  std::string username;
  std::string password;
};

// The address without its user information: "http://proxy:3128" for "http://user:secret@proxy:3128".
std::string without_credentials(const std::string& proxy_address);

// The logins of the environment's proxies, percent escapes decoded; none for a proxy named
// without user information.
std::vector<ProxyLogin> proxy_logins(const ProxyEnvironment& proxy);

// The login of the proxy whose challenge came from `origin` ("http://proxy:3128"), or null.
const ProxyLogin* login_for_origin(const std::vector<ProxyLogin>& logins, const std::string& origin);

}  // namespace ft::browser
