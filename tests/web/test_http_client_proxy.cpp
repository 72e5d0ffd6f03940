// The client takes its proxy from the standard variables, and never for loopback addresses.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/forward_proxy.h"
#include "support/loopback_server.h"
#include "support/scoped_environment.h"
#include "web/http_client.h"

namespace ft {
namespace {

TEST(HttpClientProxy, LoopbackIsReachedDirectlyUnlessTheTestSettingSaysOtherwise) {
  test::LoopbackServer site;
  site.page("/", "<p>hello</p>");
  site.start();
  test::ForwardProxy proxy;
  struct Case {
    const char* name;
    std::string url;
    std::optional<std::string> no_proxy, proxy_loopback;
    bool through_proxy;
  };
  const std::string port = std::to_string(site.port());
  const Case cases[] = {
      {"127.0.0.1", site.url("/"), std::nullopt, std::nullopt, false},
      {"localhost", "http://localhost:" + port + "/", std::nullopt, std::nullopt, false},
      {"loopback with an unrelated no_proxy", site.url("/"), "corp.example", std::nullopt, false},
      {"test setting", site.url("/"), std::nullopt, "1", true},
      {"test setting, but no_proxy names the host", site.url("/"), "127.0.0.1", "1", false},
  };
  for (const Case& c : cases) {
    test::ScopedEnvironment environment;
    environment.clear_proxies();
    environment.set("http_proxy", proxy.address());
    environment.set("no_proxy", c.no_proxy);
    environment.set("FERNTRACE_PROXY_LOOPBACK", c.proxy_loopback);
    const auto requests_before = proxy.requests().size();
    HttpClient client;
    const HttpResponse response = client.get(c.url, {});
    EXPECT_EQ(response.head.status, 200) << c.name;
    EXPECT_EQ(response.text, "<p>hello</p>") << c.name;
    const auto requests = proxy.requests();
    if (c.through_proxy) {
      ASSERT_EQ(requests.size(), requests_before + 1) << c.name;
      EXPECT_EQ(requests.back(), "GET " + c.url + " HTTP/1.1") << c.name;
    } else {
      EXPECT_EQ(requests.size(), requests_before) << c.name;
    }
  }
}

}  // namespace
}  // namespace ft
