#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "pdf_shop_on_both_schemes.h"
#include "quick_http_settings.h"
#include "support/gzip_bomb.h"
#include "support/loopback_server.h"
#include "support/peak_memory.h"
#include "support/sanitized_build.h"
#include "web/page_fetch.h"

namespace ft {
namespace {

using test::LoopbackServer;
using test::quick_http_settings;
using ::testing::ElementsAre;
using ::testing::StartsWith;
using namespace std::chrono_literals;

struct ContentTypeCase {
  std::string content_type;  // empty: a Content-Type header without a value
  std::string error;         // empty: the page is HTML
};

TEST(Fetch, AcceptsHtmlByContentTypeWhateverItsCaseAndParameters) {
  const std::vector<ContentTypeCase> cases = {
      {"text/html", ""},
      {"Text/HTML; Charset=UTF-8", ""},
      {"APPLICATION/XHTML+XML", ""},
      {"text/plain; note=text/html", ""},
      {"", ""},
      {"application/pdf", "Unsupported content type: application/pdf"},
      {"Application/PDF; name=\"x\"", "Unsupported content type: application/pdf"},
      {"image/png", "Unsupported content type: image/png"},
      {"application/xml", "Unsupported content type: application/xml"},
  };
  LoopbackServer site;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string content_type = cases[i].content_type;
    site.server().Get("/" + std::to_string(i), [content_type](const httplib::Request&, httplib::Response& response) {
      response.body = "<p>page</p>";
      response.set_header("Content-Type", content_type);
    });
  }
  site.start();
  HttpClient session(quick_http_settings());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string url = site.url("/" + std::to_string(i));
    FetchResult page = fetch(url, &session);
    EXPECT_EQ(page.error, cases[i].error) << cases[i].content_type;
    EXPECT_EQ(page.html, cases[i].error.empty() ? "<p>page</p>" : "") << cases[i].content_type;
    EXPECT_EQ(page.final_url, url);
  }
}

TEST(Fetch, CleansAndCutsAHostileContentType) {
  const std::string type = "application/\xFF\xFE x-\tevil\x0B\x0B  " + std::string(300, 'a');
  test::RawResponder server("HTTP/1.1 200 OK\r\nContent-Type: " + type +
                            "\r\nContent-Length: 3\r\nConnection: close\r\n\r\n%PD");
  FetchResult page = fetch(server.url("/"));
  EXPECT_EQ(page.html, "");
  const std::string cleaned = "Unsupported content type: application/\xEF\xBF\xBD\xEF\xBF\xBD x- evil ";
  EXPECT_EQ(page.error, cleaned + std::string(180 - 49, 'a'));
}

TEST(Fetch, TakesAResponseWithoutContentTypeForHtml) {
  test::RawResponder server("HTTP/1.1 200 OK\r\nContent-Length: 11\r\nConnection: close\r\n\r\n<p>page</p>");
  FetchResult page = fetch(server.url("/"));
  EXPECT_EQ(page.html, "<p>page</p>");
  EXPECT_EQ(page.error, "");
}

TEST(Fetch, SendsTheThreeHeadersAndReturnsTheFinalAddress) {
  LoopbackServer site;
  site.redirect("/moved", "/here");
  site.page("/here", "<p>here</p>");
  site.start();
  FetchResult page = fetch(site.url("/moved"));
  EXPECT_EQ(page.html, "<p>here</p>");
  EXPECT_EQ(page.final_url, site.url("/here"));
  EXPECT_EQ(page.error, "");
  const httplib::Headers headers = site.last_headers();
  EXPECT_THAT(headers.find("User-Agent")->second, StartsWith("Mozilla/5.0 (Windows NT 10.0; Win64; x64)"));
  EXPECT_EQ(headers.find("Accept")->second, "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
  EXPECT_EQ(headers.find("Accept-Language")->second, "en-US,en;q=0.8");
}

TEST(Fetch, TurnsErrorStatusesAndEmptyBodiesIntoTheirResults) {
  LoopbackServer site;
  site.page("/empty", "");
  site.server().Get("/broken", [](const httplib::Request&, httplib::Response& response) {
    response.status = 500;
    response.set_content("<p>oops</p>", "text/html");
  });
  site.start();
  HttpClient session(quick_http_settings());

  FetchResult empty = fetch(site.url("/empty"), &session);
  EXPECT_EQ(empty.html, "");
  EXPECT_EQ(empty.error, "") << "an empty page is no failure";

  FetchResult broken = fetch(site.url("/broken"), &session);
  EXPECT_EQ(broken.html, "");
  EXPECT_EQ(broken.final_url, site.url("/broken"));
  EXPECT_EQ(broken.error, "HTTP error 500 Internal Server Error for " + site.url("/broken"));

  const std::string long_path = "/" + std::string(300, 'p');
  FetchResult missing = fetch(site.url(long_path), &session);
  EXPECT_THAT(missing.error, StartsWith("HTTP error 404 Not Found for " + site.origin()));
  EXPECT_EQ(missing.error.size(), 180u) << "failure messages are cut to 180 characters";
}

TEST(Fetch, FallsBackFromHttpsToHttpAfterAnyFailure) {
  LoopbackServer plain;
  plain.page("/", "<p>plain</p>");
  plain.start();
  HttpSettings settings = quick_http_settings();
  // The https attempt reaches a server that speaks no TLS.
  settings.connect_to = {"shop.test:443:127.0.0.1:" + std::to_string(plain.port()),
                         "shop.test:80:127.0.0.1:" + std::to_string(plain.port())};
  HttpClient session(settings);
  FetchResult page = fetch("https://shop.test/", &session);
  EXPECT_EQ(page.html, "<p>plain</p>");
  EXPECT_EQ(page.final_url, "http://shop.test/");
  EXPECT_EQ(page.error, "");
  EXPECT_THAT(plain.paths(), ElementsAre("/")) << "only the http attempt is a readable request";
}

TEST(Fetch, ReportsTheLastAttemptsErrorWhenBothFail) {
  test::PdfShopOnBothSchemes shop;
  HttpClient session(shop.http_settings());
  FetchResult page = fetch("https://shop.test/", &session);
  EXPECT_EQ(page.html, "");
  EXPECT_EQ(page.final_url, "https://shop.test/");
  EXPECT_EQ(page.error, "Unsupported content type: application/pdf");
  EXPECT_EQ(shop.secure().request_count(), 1u);
  EXPECT_EQ(shop.plain().request_count(), 1u);
}

TEST(Fetch, FailsOnAnUntrustedCertificateAndNamesTheFailure) {
  test::SelfSignedCertificate certificate;
  LoopbackServer secure(certificate);
  secure.page("/", "<p>secret</p>");
  secure.start();
  HttpClient session(quick_http_settings());
  // Both attempts fail: the certificate is not trusted, and the TLS port gives plain http nothing.
  FetchResult page = fetch(secure.url("/"), &session);
  EXPECT_EQ(page.html, "");
  EXPECT_FALSE(page.error.empty());
  EXPECT_EQ(secure.request_count(), 0u);
}

TEST(Fetch, ReadsAnEndlessPageOnlyUpToItsFirstMillionCharacters) {
  LoopbackServer site;
  site.server().Get("/", [&site](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("text/html; charset=x-unknown-charset",
                                          [&site](size_t, httplib::DataSink& sink) {
                                            static const std::string chunk = [] {
                                              std::string text;
                                              while (text.size() < 60000) text += "<p>caf\xC3\xA9 \xFF</p>";
                                              return text;
                                            }();
                                            return !site.stopping() && sink.write(chunk.data(), chunk.size());
                                          });
  });
  site.start();
  FetchResult page = fetch(site.url("/"));
  EXPECT_EQ(page.error, "");
  std::size_t characters = 0;
  for (unsigned char byte : page.html) characters += (byte & 0xC0) != 0x80;
  EXPECT_EQ(characters, MAX_PAGE_CHARACTERS);
  EXPECT_THAT(page.html.substr(0, 20), StartsWith("<p>caf\xC3\xA9 \xEF\xBF\xBD</p>"))
      << "an unknown charset reads as UTF-8 with replacement characters";
}

TEST(Fetch, ReadsAGzipBombOnlyUpToItsFirstMillionCharacters) {
  const std::string block(65536, 'a');
  // 300 MB of text in about 300 KB on the wire.
  test::RawResponder server(test::gzip_response("text/html", test::gzip_bomb("<p>", block, 4800, "</p>")));
  const std::size_t peak_before = test::peak_resident_mebibytes();
  FetchResult page = fetch(server.url("/"));
  EXPECT_EQ(page.error, "");
  EXPECT_EQ(page.html, "<p>" + std::string(MAX_PAGE_CHARACTERS - 3, 'a'));
  if (test::MEMORY_FIGURES_MEAN_SOMETHING) {
    EXPECT_LT(test::peak_resident_mebibytes(), peak_before + 64) << "the inflated text is never held";
  }
}

TEST(Fetch, ReportsTimeOutsResetsRefusalsAndRedirectLoops) {
  LoopbackServer site;
  site.stalled("/stall");
  site.server().Get("/reset", [](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(100000, "text/html", [](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset > 0) return false;
      return sink.write("<p>partial", 10);
    });
  });
  site.redirect("/loop", "/loop");
  site.start();
  const std::vector<std::string> urls = {site.url("/stall"), site.url("/reset"), site.url("/loop"),
                                         "http://127.0.0.1:" + std::to_string(test::closed_loopback_port()) + "/"};
  HttpClient session(quick_http_settings());
  for (const auto& url : urls) {
    FetchResult page = fetch(url, &session);
    EXPECT_EQ(page.html, "") << url;
    EXPECT_EQ(page.final_url, url);
    EXPECT_FALSE(page.error.empty()) << url;
    EXPECT_LE(page.error.size(), 180u) << url;
  }
  EXPECT_THAT(fetch(site.url("/stall"), &session).error, StartsWith("Read timed out: no data from"));
}

}  // namespace
}  // namespace ft
