#include "browser/proxy_flags.h"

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
  const Case cases[] = {
      {"no proxy", {}, {}},
      {"both schemes",
       {"http://p:3128", "http://p:3128", {}, false},
       {"--proxy-server=http=http://p:3128;https=http://p:3128"}},
      {"https only", {"", "socks5://s:1080", {}, false}, {"--proxy-server=https=socks5://s:1080"}},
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

}  // namespace
}  // namespace ft::browser
