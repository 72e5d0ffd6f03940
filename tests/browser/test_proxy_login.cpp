// Chromium behind a proxy that asks for a login: the login is on no command line, and the driver
// answers the proxy's challenge, never a web server's, from memory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "browser/browser.h"
#include "support/child_processes.h"
#include "support/forward_proxy.h"
#include "support/loopback_server.h"
#include "support/scoped_environment.h"

namespace ft::browser {
namespace {

using std::chrono::milliseconds;
using ::testing::HasSubstr;
using ::testing::Not;

// The command line of every live process of the browser's group, the browser's own first.
std::vector<std::string> command_lines_of_group(int browser) {
  std::vector<std::string> lines;
  for (const auto& process : test::live_processes()) {
    if (process.group != browser) continue;
    std::ifstream file("/proc/" + std::to_string(process.pid) + "/cmdline", std::ios::binary);
    std::string line(std::istreambuf_iterator<char>(file), {});
    for (char& c : line) c = c == '\0' ? ' ' : c;
    if (process.pid == browser) {
      lines.insert(lines.begin(), line);
    } else {
      lines.push_back(line);
    }
  }
  return lines;
}

class ProxyLoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    site.page("/", "<p>through the proxy</p>");
    site.server().Get("/private", [](const httplib::Request&, httplib::Response& response) {
      response.status = 401;
      response.set_header("WWW-Authenticate", "Basic realm=\"site\"");
      response.set_content("<p>site login wanted</p>", "text/html");
    });
    site.start();
  }

  // Points the environment at the proxy with this login, as a user would write it.
  void use_proxy(const test::ForwardProxy& proxy, const std::string& userinfo) {
    environment.clear_proxies();
    const std::string address = proxy.address();
    environment.set("http_proxy", "http://" + userinfo + "@" + address.substr(std::string("http://").size()));
    environment.set("FERNTRACE_PROXY_LOOPBACK", "1");
  }

  test::LoopbackServer site;
  test::ScopedEnvironment environment;
};

TEST_F(ProxyLoginTest, TheProxysChallengeIsAnsweredAndNoCommandLineShowsTheLogin) {
  test::ForwardProxy proxy("ferntrace:s3cr@t pass");
  use_proxy(proxy, "ferntrace:s3cr%40t%20pass");
  auto browser = Browser::launch();
  auto context = browser->new_context();
  auto page = context->new_page();
  page->navigate(site.url("/"), milliseconds(30000));
  EXPECT_EQ(page->text("p", milliseconds(5000)), "through the proxy");
  EXPECT_GE(proxy.challenges(), 1);
  EXPECT_THAT(proxy.requests(), ::testing::Contains("GET " + site.url("/") + " HTTP/1.1"));

  // Read while the browser and its helpers run, as any user of the machine could.
  const auto command_lines = command_lines_of_group(browser->process_id());
  ASSERT_GE(command_lines.size(), 2u);
  EXPECT_THAT(command_lines[0], HasSubstr("--proxy-server=http=" + proxy.address()));
  for (const std::string& line : command_lines) {
    EXPECT_THAT(line, Not(HasSubstr("s3cr"))) << line;
    EXPECT_THAT(line, Not(HasSubstr("ferntrace:"))) << line;
  }

  // A web server that asks for a login is not given the proxy's.
  page->navigate(site.url("/private"), milliseconds(30000));
  EXPECT_EQ(page->text("p", milliseconds(5000)), "site login wanted");
  EXPECT_FALSE(site.last_headers().count("Authorization"));
  EXPECT_FALSE(site.last_headers().count("Proxy-Authorization"));
}

TEST_F(ProxyLoginTest, ALoginTheProxyRefusesIsNotOfferedAgainAndAgain) {
  test::ForwardProxy proxy("ferntrace:right");
  use_proxy(proxy, "ferntrace:wrong");
  auto browser = Browser::launch();
  auto context = browser->new_context();
  auto page = context->new_page();
  try {
    page->navigate(site.url("/"), milliseconds(30000));
    EXPECT_THAT(page->text("body", milliseconds(5000)), Not(HasSubstr("through the proxy")));
  } catch (const BrowserError& error) {
    EXPECT_THAT(error.what(), Not(HasSubstr("Timeout"))) << error.what();
  }
  EXPECT_GE(proxy.challenges(), 1);
  EXPECT_LE(proxy.challenges(), 4);
  EXPECT_EQ(site.request_count(), 0u);
}

}  // namespace
}  // namespace ft::browser
