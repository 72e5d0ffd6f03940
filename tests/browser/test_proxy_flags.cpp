/*
 * Checks how proxy settings are split in two: chromium_proxy_flags gives the command-line flags,
 * without any login, and proxy_logins gives the logins taken from the same addresses.
 * login_for_origin then finds the login that belongs to the origin of a challenge, comparing host
 * and port.
 */
#include "browser/proxy_flags.h"
#include "browser/proxy_login.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ft::browser {
namespace {

TEST(ChromiumProxyFlags, CarryTheEnvironmentsProxyAndBypassList) {
  struct Case {
    const char* name;
    ProxyEnvironment proxy;
    std::vector<std::string> flags;
  };
  // The settings are the http proxy, the https proxy, the bypass list and the loopback switch. A
  // bypass entry such as .corp.example becomes corp.example;*.corp.example, a port is repeated on
  // both forms, and a bare IPv6 address gains brackets.
  const Case cases[] = {
      {"no proxy", {}, {}},
      {"both schemes",
       {"http://p:3128", "http://p:3128", {}, false},
       {"--proxy-server=http=http://p:3128;https=http://p:3128"}},
      {"https only", {"", "socks5://s:1080", {}, false}, {"--proxy-server=https=socks5://s:1080"}},
      {"a login stays off the command line",
       {"http://user:s%40cret@p:3128", "user:pw@q:8080/", {}, false},
       {"--proxy-server=http=http://p:3128;https=q:8080/"}},
      {"domains cover their subdomains, addresses and ranges stay as written",
       {"http://p:1", "", {".corp.example", "intranet.example:8080", "10.0.0.0/8", "192.0.2.7", "fd00::1"}, false},
       {"--proxy-server=http=http://p:1",
        "--proxy-bypass-list=corp.example;*.corp.example;intranet.example:8080;*.intranet.example:8080;10.0.0.0/8;"
        "192.0.2.7;[fd00::1]"}},
      {"a bypass of everything means no proxy", {"http://p:1", "http://p:1", {"*"}, false}, {}},
      // Chromium bypasses loopback by itself; only the test setting takes that rule away.
      {"loopback through the proxy for test sites",
       {"http://p:1", "", {}, true},
       {"--proxy-server=http=http://p:1", "--proxy-bypass-list=<-loopback>"}},
  };
  for (const Case& c : cases) EXPECT_EQ(chromium_proxy_flags(c.proxy), c.flags) << c.name;
}

TEST(ProxyLogins, AreTakenFromTheAddressesAndFoundByTheChallengesOrigin) {
  // The first address has no login and so yields no entry, which leaves one.
  const ProxyEnvironment proxy{"http://Proxy.Example:3128", "https://me%40corp:p%3Ass%20w@[fd00::1]", {}, false};
  const std::vector<ProxyLogin> logins = proxy_logins(proxy);
  ASSERT_EQ(logins.size(), 1u);
  // No port is written, so the https default 443 is filled in.
  EXPECT_EQ(logins[0].proxy, "[fd00::1]:443");
  EXPECT_EQ(logins[0].username, "me@corp");
  // The user name and password are split at the literal colon before decoding, so the encoded one
  // in p%3Ass%20w stays in the password.
  EXPECT_EQ(logins[0].password, "p:ss w");

  const std::vector<ProxyLogin> both =
      proxy_logins({"http://a:1@Proxy.Example:3128", "http://b:2@other.example", {}, false});
  struct Case {
    const char* origin;
    const char* username;  // null: no login for that origin
  };
  // Host case and a trailing slash do not matter, but the port does: a missing one means 80 for
  // http, so other.example matches with or without :80, while proxy.example without 3128 finds
  // nothing.
  const Case cases[] = {
      {"http://proxy.example:3128", "a"},
      {"http://PROXY.example:3128/", "a"},
      {"http://other.example", "b"},
      {"http://other.example:80", "b"},
      {"http://proxy.example:3129", nullptr},
      {"http://proxy.example", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const ProxyLogin* login = login_for_origin(both, c.origin);
    if (c.username == nullptr) {
      EXPECT_EQ(login, nullptr) << c.origin;
    } else {
      // ASSERT stops the test here, so a null login is not dereferenced below.
      ASSERT_NE(login, nullptr) << c.origin;
      EXPECT_EQ(login->username, c.username) << c.origin;
    }
  }
  EXPECT_TRUE(proxy_logins({"http://p:3128", "", {}, false}).empty());
}

}  // namespace
}  // namespace ft::browser
