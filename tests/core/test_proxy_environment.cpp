#include "core/proxy_environment.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/scoped_environment.h"

namespace ft {
namespace {

TEST(ProxyEnvironment, ReadsTheVariablesAsLibcurlDoes) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> variables;
    std::string http, https;
    std::vector<std::string> bypass;
    bool proxy_loopback;
  };
  const Case cases[] = {
      {"nothing set", {}, "", "", {}, false},
      {"lower case",
       {{"http_proxy", "http://p:1"}, {"https_proxy", "http://p:2"}, {"no_proxy", "a.example"}},
       "http://p:1",
       "http://p:2",
       {"a.example"},
       false},
      {"upper case, but HTTP_PROXY is not read",
       {{"HTTP_PROXY", "http://p:1"}, {"HTTPS_PROXY", "http://p:2"}, {"NO_PROXY", "a.example"}},
       "",
       "http://p:2",
       {"a.example"},
       false},
      {"lower case wins",
       {{"https_proxy", "http://lower:1"}, {"HTTPS_PROXY", "http://upper:1"}},
       "",
       "http://lower:1",
       {},
       false},
      {"all_proxy fills the gaps",
       {{"ALL_PROXY", "socks5://s:9"}, {"http_proxy", "http://p:1"}},
       "http://p:1",
       "socks5://s:9",
       {},
       false},
      {"no_proxy split at commas and spaces",
       {{"no_proxy", " .corp.example, 10.0.0.0/8 ,,intranet "}},
       "",
       "",
       {".corp.example", "10.0.0.0/8", "intranet"},
       false},
      {"loopback through the proxy for test sites", {{"FERNTRACE_PROXY_LOOPBACK", "1"}}, "", "", {}, true},
  };
  for (const Case& c : cases) {
    test::ScopedEnvironment environment;
    environment.clear_proxies();
    for (const auto& [name, value] : c.variables) environment.set(name, value);
    const ProxyEnvironment proxy = read_proxy_environment();
    EXPECT_EQ(proxy.http, c.http) << c.name;
    EXPECT_EQ(proxy.https, c.https) << c.name;
    EXPECT_EQ(proxy.bypass, c.bypass) << c.name;
    EXPECT_EQ(proxy.proxy_loopback, c.proxy_loopback) << c.name;
  }
}

}  // namespace
}  // namespace ft
