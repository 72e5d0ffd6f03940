// The card script evaluated by real headless Chromium on fixture directory pages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "browser/browser.h"
#include "directory/card_script.h"
#include "nested_json.h"

namespace ft {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;
using test::nested_graph;
using test::nested_list;

// Organisations whose text members hold other JSON values, some nested `depth` levels deep.
std::string odd_values_page(int depth) {
  const std::string deep_list = nested_list(depth, R"("https://deep.example/")");
  const std::string deep_object = nested_graph(depth, R"("https://dir.example/deep")");
  return std::string("<!doctype html><html><head><title>Odd</title><script type=\"application/ld+json\">[") +
         R"({"@type":"Organization","name":"Deep Co","url":)" + deep_list + R"(,"@id":)" + deep_object +
         R"(,"telephone":)" + deep_list + R"(,"email":"hi@deep.example","sameAs":[)" + deep_list +
         R"(,"https://twitter.com/deep"]},)"
         R"({"@type":"Organization","name":"Numbered Co","url":42,"@id":{"x":1},"telephone":441904000000,)"
         R"("email":true,"sameAs":[{"href":"https://x.com/numbered"}]},)"
         R"({"@type":"Organization","name":"Text Co","url":"https://text.example/","@id":"https://dir.example/text"})"
         "]</script></head><body></body></html>";
}

// Serves the fixture pages, plus generated pages that would be unwieldy as files.
class DirectorySite {
 public:
  DirectorySite() {
    server_.set_mount_point("/", FT_TEST_DATA_DIR "/directory");
    server_.Get("/many", [](const httplib::Request& request, httplib::Response& response) {
      const int count = std::stoi(request.get_param_value("count"));
      std::string body = "<!doctype html><html><head><title>Many</title></head><body>";
      for (int i = 0; i < count; ++i) {
        const std::string id = std::to_string(i);
        body +=
            "<article><h3>Company " + id + "</h3><a href=\"https://c" + id + ".example/\">Visit website</a></article>";
      }
      response.set_content(body + "</body></html>", "text/html");
    });
    server_.Get("/deep", [](const httplib::Request& request, httplib::Response& response) {
      const int depth = std::stoi(request.get_param_value("depth"));
      response.set_content(
          "<!doctype html><html><head><title>Deep</title>"
          "<script type=\"application/ld+json\">" +
              nested_graph(depth, R"({"@type":"Organization","name":"Deep Co"})") +
              "</script><script type=\"application/ld+json\">"
              R"({"@type":"Organization","name":"After Deep"})"
              "</script></head><body></body></html>",
          "text/html");
    });
    server_.Get("/odd-values", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(odd_values_page(std::stoi(request.get_param_value("depth"))), "text/html");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(milliseconds(5));
  }
  ~DirectorySite() {
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path, const std::string& host = "127.0.0.1") const {
    return "http://" + host + ":" + std::to_string(port_) + path;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

class CardScriptInBrowser : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    site_ = std::make_unique<DirectorySite>();
    browser_ = browser::Browser::launch({.headless = true});
    context_ = browser_->new_context({.viewport = {1440, 1000}});
    page_ = context_->new_page();
  }
  static void TearDownTestSuite() {
    page_.reset();
    context_.reset();
    if (browser_) browser_->close();
    browser_.reset();
    site_.reset();
  }

  static json harvest(const std::string& url) {
    page_->navigate(url, milliseconds(30000));
    return page_->evaluate_function(std::string(EXTRACT_DIRECTORY_CARDS_JS), milliseconds(60000));
  }
  static std::vector<std::string> names(const json& payload) {
    std::vector<std::string> found;
    for (const auto& result : payload["results"]) found.push_back(result["name"].get<std::string>());
    return found;
  }

  static inline std::unique_ptr<DirectorySite> site_;
  static inline std::unique_ptr<browser::Browser> browser_;
  static inline std::unique_ptr<browser::BrowserContext> context_;
  static inline std::unique_ptr<browser::Page> page_;
};

TEST_F(CardScriptInBrowser, WebsiteLinksInsideArticlesNameTheirCompany) {
  const json payload = harvest(site_->url("/website_links.html"));
  EXPECT_EQ(payload["page_title"], "SEO Agencies | Test Directory");
  EXPECT_EQ(payload["page_heading"], "SEO Agencies in London");
  ASSERT_THAT(names(payload), ::testing::ElementsAre("Acme Digital", "Labelled Elsewhere"));

  const json& acme = payload["results"][0];
  EXPECT_EQ(acme["website"], "https://acme.example/?utm_source=dir");
  EXPECT_EQ(acme["profile_url"], site_->url("/company/acme-digital"));
  EXPECT_EQ(acme["social_links"], json::array({"https://www.linkedin.com/company/acme"}));
  const std::string card_text = acme["card_text"];
  EXPECT_NE(card_text.find("12 Main Street, London"), std::string::npos) << card_text;
  EXPECT_EQ(card_text.find("\n\n\n"), std::string::npos) << card_text;
  EXPECT_EQ(card_text.find("  "), std::string::npos) << card_text;

  const json& labelled = payload["results"][1];
  EXPECT_EQ(labelled["website"], "https://labelled.example/");
  EXPECT_EQ(labelled["profile_url"], "");
}

TEST_F(CardScriptInBrowser, HeadingsInCardsTakeWebsiteAndProfileLinks) {
  // Served as "localhost" so that the directory's own brand is "localhost".
  const json payload = harvest(site_->url("/headings_in_cards.html", "localhost"));
  EXPECT_EQ(payload["page_heading"], "Web Design Companies");
  ASSERT_THAT(names(payload), ::testing::ElementsAre("Beta Works", "Delta Labs"));
  EXPECT_EQ(payload["results"][0]["website"], "https://beta.example/");
  EXPECT_EQ(payload["results"][0]["profile_url"], site_->url("/agency/beta-works", "localhost"));
  EXPECT_EQ(payload["results"][1]["website"], "");
  EXPECT_EQ(payload["results"][1]["profile_url"], site_->url("/profile/delta-labs", "localhost"));
}

TEST_F(CardScriptInBrowser, AStrongCardNeedsNoLinks) {
  const json payload = harvest(site_->url("/strong_card.html"));
  ASSERT_THAT(names(payload), ::testing::ElementsAre("Gamma Studio"));
  EXPECT_EQ(payload["results"][0]["website"], "");
  EXPECT_EQ(payload["results"][0]["profile_url"], "");
  EXPECT_EQ(payload["results"][0]["social_links"], json::array());
}

TEST_F(CardScriptInBrowser, StructuredDataInItemListsAndGraphs) {
  const json payload = harvest(site_->url("/structured_data.html"));
  EXPECT_EQ(payload["page_heading"], "Structured Listings");
  ASSERT_THAT(names(payload), ::testing::ElementsAre("Epsilon Co", "Top Academy", "Zeta Plumbing", "Eta Legal"));
  const json& epsilon = payload["results"][0];
  EXPECT_EQ(epsilon["website"], "https://epsilon.example/");
  EXPECT_EQ(epsilon["profile_url"], "https://dir.example/company/epsilon");
  EXPECT_EQ(epsilon["card_text"], "PostalAddress, 1 High St, York\n+44 1904 000000\nhi@epsilon.example");
  EXPECT_EQ(epsilon["social_links"], json::array({"https://twitter.com/epsilon"}));
  EXPECT_EQ(payload["results"][2]["card_text"], "2 Low Rd, Hull");
}

TEST_F(CardScriptInBrowser, StopsAtAThousandListings) {
  const json payload = harvest(site_->url("/many?count=1200"));
  ASSERT_EQ(payload["results"].size(), 1000u);
  EXPECT_EQ(payload["results"][0]["name"], "Company 0");
  EXPECT_EQ(payload["results"][999]["name"], "Company 999");
  EXPECT_EQ(payload["results"][999]["website"], "https://c999.example/");
}

TEST_F(CardScriptInBrowser, DeeplyNestedStructuredDataCannotEndTheRun) {
  for (const int depth : {10000, 200000}) {
    const json payload = harvest(site_->url("/deep?depth=" + std::to_string(depth)));
    const auto found = names(payload);
    EXPECT_THAT(found, ::testing::Contains("After Deep")) << depth;
    EXPECT_LE(found.size(), 2u) << depth;
  }
}

TEST_F(CardScriptInBrowser, StructuredDataValuesThatAreNotTextBecomeTextOrEmptyAtAnyDepth) {
  for (const int depth : {1, 600}) {
    const json payload = harvest(site_->url("/odd-values?depth=" + std::to_string(depth)));
    ASSERT_THAT(names(payload), ::testing::ElementsAre("Deep Co", "Numbered Co", "Text Co")) << depth;
    const json& deep = payload["results"][0];
    EXPECT_EQ(deep["website"], "") << depth;
    EXPECT_EQ(deep["profile_url"], "") << depth;
    EXPECT_EQ(deep["card_text"], "hi@deep.example") << depth;
    EXPECT_EQ(deep["social_links"], json::array({"https://twitter.com/deep"})) << depth;
    const json& numbered = payload["results"][1];
    EXPECT_EQ(numbered["website"], "42");
    EXPECT_EQ(numbered["profile_url"], "");
    EXPECT_EQ(numbered["card_text"], "441904000000");
    EXPECT_EQ(numbered["social_links"], json::array());
    EXPECT_EQ(payload["results"][2]["website"], "https://text.example/");
    EXPECT_EQ(payload["results"][2]["profile_url"], "https://dir.example/text");
  }
}

}  // namespace
}  // namespace ft
