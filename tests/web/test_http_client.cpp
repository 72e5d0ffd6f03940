/*
 * Drives HttpClient against servers on loopback and checks what get returns or throws. A test
 * registers its routes, starts the server, builds a client from the quick settings and compares
 * the final response, its decoded text or the kind of HttpError. An HTTP error status is an
 * ordinary response; failed connections, time-outs, redirect loops and unusable URLs are
 * exceptions.
 */
#include "web/http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "quick_http_settings.h"
#include "support/loopback_server.h"
#include "support/temp_folder.h"

namespace ft {
namespace {

using test::LoopbackServer;
using test::quick_http_settings;
using namespace std::chrono_literals;

// Serves `size` bytes in 64 KiB chunks for as long as the client reads (size 0: without end).
void serve_stream(LoopbackServer& site, const std::string& path, const std::string& content_type) {
  // The handlers keep a reference to site, so it has to outlive the requests it serves.
  site.server().Get(path, [&site, content_type](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider(content_type, [&site](size_t, httplib::DataSink& sink) {
      static const std::string chunk(65536, 'a');
      // Returning false ends the response. That happens when a write fails, as it does once the
      // client has gone, or when the server is stopping; without the second check an endless
      // answer could hold up the shutdown.
      return !site.stopping() && sink.write(chunk.data(), chunk.size());
    });
  });
}

// Uses plain HttpSettings, not the quick ones, so a changed default shows up here.
TEST(HttpClient, DefaultsAreTheProductsTimeOuts) {
  HttpSettings settings;
  EXPECT_EQ(settings.connect_timeout, 5s);
  EXPECT_EQ(settings.read_timeout, 12s);
  EXPECT_EQ(settings.attempt_deadline, 30s);
  EXPECT_TRUE(settings.ca_file.empty());
  EXPECT_TRUE(settings.connect_to.empty());
}

TEST(HttpClient, SendsHeadersFollowsRedirectsAndKeepsCookies) {
  LoopbackServer site;
  // The first request passes through this redirect, and the cookie is set only by the page it
  // leads to.
  site.redirect("/old", "/landing");
  site.server().Get("/landing", [](const httplib::Request&, httplib::Response& response) {
    response.set_header("Set-Cookie", "visit=1; Path=/");
    response.set_header("X-Odd-Case", "yes");
    response.set_content("<p>landing</p>", "text/html");
  });
  site.server().Get("/echo-cookie", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content(request.get_header_value("Cookie"), "text/plain");
  });
  site.start();

  HttpClient client(quick_http_settings());
  HttpResponse response = client.get(site.url("/old"), {"User-Agent: FerntraceTest/1", "Accept-Language: en"});
  EXPECT_EQ(response.head.status, 200);
  EXPECT_EQ(response.final_url, site.url("/landing"));
  EXPECT_EQ(response.text, "<p>landing</p>");
  // Header names are looked up without regard to case.
  EXPECT_EQ(response.head.header("x-ODD-case"), "yes");
  EXPECT_EQ(response.head.header("Location"), std::nullopt) << "headers of the redirect itself are dropped";
  EXPECT_EQ(site.last_headers().find("User-Agent")->second, "FerntraceTest/1");
  EXPECT_EQ(site.last_headers().find("Accept-Language")->second, "en");

  // The same client as before, so the cookie from /landing goes out with this request.
  EXPECT_EQ(client.get(site.url("/echo-cookie"), {}).text, "visit=1");
  HttpClient fresh_client(quick_http_settings());
  EXPECT_EQ(fresh_client.get(site.url("/echo-cookie"), {}).text, "") << "cookies never pass between clients";
}

TEST(HttpClient, ReturnsErrorStatusesWithTheirReason) {
  LoopbackServer site;
  // No route is registered, so any path gives the server's 404, which get returns instead of
  // throwing.
  site.start();
  HttpClient client(quick_http_settings());
  HttpResponse response = client.get(site.url("/missing"), {});
  EXPECT_EQ(response.head.status, 404);
  EXPECT_EQ(response.head.reason, "Not Found");
}

TEST(HttpClient, SendsSpacesAndNonAsciiPercentEncodedWithoutTheFragment) {
  LoopbackServer site;
  // The pattern matches any path, and the answer is the request target as it arrived, still
  // percent-encoded. Comparing the text therefore shows what the client really sent.
  site.server().Get(".*", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content(request.target, "text/plain");
  });
  site.start();
  HttpClient client(quick_http_settings());
  EXPECT_EQ(client.get(site.url("/contact us/caf\xC3\xA9?q=a b#top"), {}).text, "/contact%20us/caf%C3%A9?q=a%20b");
  // Existing escapes are left alone; encoding the "%" again would give "%2520".
  EXPECT_EQ(client.get(site.url("/already%20encoded"), {}).text, "/already%20encoded");
}

struct CharsetCase {
  const char* name;
  std::string content_type;
  std::string body;
  std::string expected;
};

// Gives each row a path of its own, so that one server can serve the whole table.
std::string case_path(std::size_t number) {
  std::string path = "/case-";
  path += std::to_string(number);
  return path;
}

TEST(HttpClient, DecodesBodiesByDeclaredThenMetaCharsetElseUtf8) {
  // Longer than the 1024 bytes in which a meta charset counts, so the tag behind it comes too
  // late. The page is then read as UTF-8, where the lone \xE9 is invalid and becomes the
  // replacement character.
  const std::string padding(1200, ' ');
  const std::vector<CharsetCase> cases = {
      {"header charset", "text/html; charset=ISO-8859-1", "caf\xE9", "caf\xC3\xA9"},
      {"quoted header charset, odd case", "Text/HTML; Charset=\"windows-1252\"", "\x93hi\x94",
       "\xE2\x80\x9Chi\xE2\x80\x9D"},
      {"meta charset", "text/html", "<meta charset=\"windows-1251\"><p>\xCF\xF0\xE8</p>",
       "<meta charset=\"windows-1251\"><p>\xD0\x9F\xD1\x80\xD0\xB8</p>"},
      {"meta http-equiv", "text/html",
       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-15\">\xA4",
       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-15\">\xE2\x82\xAC"},
      {"meta after the first 1024 bytes is ignored", "text/html", padding + "<meta charset=latin1>\xE9",
       padding + "<meta charset=latin1>\xEF\xBF\xBD"},
      {"header wins over meta", "text/html; charset=utf-8", "<meta charset=latin1>\xC3\xA9",
       "<meta charset=latin1>\xC3\xA9"},
      {"no charset: UTF-8 with replacement", "text/html", "ok \xC3\xA9 bad \xFF end",
       "ok \xC3\xA9 bad \xEF\xBF\xBD end"},
      {"unknown charset: UTF-8 with replacement", "text/html; charset=x-no-such-charset", "\xC3\xA9\xFE",
       "\xC3\xA9\xEF\xBF\xBD"},
      {"truncated sequence at the end", "text/html", "abc\xE2\x82", "abc\xEF\xBF\xBD"},
  };
  LoopbackServer site;
  // All pages are registered before the server starts, and the index ties each path to its row in
  // the loop below.
  for (std::size_t i = 0; i < cases.size(); ++i) site.page(case_path(i), cases[i].body, cases[i].content_type);
  site.start();
  HttpClient client(quick_http_settings());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(client.get(site.url(case_path(i)), {}).text, cases[i].expected) << cases[i].name;
  }
}

TEST(HttpClient, CutsTheBodyAtTheCharacterLimit) {
  LoopbackServer site;
  site.page("/short", "h\xC3\xA9llo w\xC3\xB6rld");
  serve_stream(site, "/endless", "text/html");
  site.start();
  HttpClient client(quick_http_settings());

  BodyRequest five_characters;
  five_characters.max_characters = 5;
  // Five characters but six bytes, since the "\xC3\xA9" pair counts once.
  EXPECT_EQ(client.get(site.url("/short"), {}, five_characters).text, "h\xC3\xA9llo");

  BodyRequest five_bytes;
  five_bytes.max_bytes = 5;
  // The same number as a byte limit ends one letter earlier: 1 + 2 + 1 + 1 = 5.
  EXPECT_EQ(client.get(site.url("/short"), {}, five_bytes).text, "h\xC3\xA9ll");
  BodyRequest two_bytes;
  two_bytes.max_bytes = 2;
  // The second byte is only the first half of a character, so it is dropped and one byte remains.
  EXPECT_EQ(client.get(site.url("/short"), {}, two_bytes).text, "h") << "a character is never split";

  // Left at its defaults, which cut the text at a million characters. The endless page is all "a",
  // so characters and bytes are equal in number here.
  BodyRequest million;
  HttpResponse response = client.get(site.url("/endless"), {}, million);
  EXPECT_EQ(response.text.size(), 1'000'000u);
  // Stopping the transfer at the limit is a normal end, so the status is still that of the
  // response.
  EXPECT_EQ(response.head.status, 200);
  // The endless transfer was broken off part-way, and the next request with this client must not
  // suffer from it.
  EXPECT_EQ(client.get(site.url("/short"), {}).text, "h\xC3\xA9llo w\xC3\xB6rld") << "the client stays usable";
}

TEST(HttpClient, SkipsAnUnwantedBody) {
  LoopbackServer site;
  // The body never ends by itself, so the request can finish normally only if the client stops
  // reading.
  serve_stream(site, "/endless.pdf", "application/pdf");
  site.start();
  HttpClient client(quick_http_settings());
  BodyRequest html_only;
  std::string seen_type;
  long seen_status = 0;
  // Called with the status and headers, before the body is taken over. Returning false leaves the
  // text empty but is no error. The lambda writes to locals by reference, so they have to live
  // until get returns.
  html_only.wanted = [&](const HttpResponseHead& head) {
    seen_type = head.header("Content-Type").value_or("");
    seen_status = head.status;
    return false;
  };
  HttpResponse response = client.get(site.url("/endless.pdf"), {}, html_only);
  EXPECT_EQ(seen_type, "application/pdf");
  EXPECT_EQ(seen_status, 200);
  EXPECT_EQ(response.text, "");
  EXPECT_EQ(response.head.status, 200);
}

TEST(HttpClient, RoutesNamedHostsToLoopback) {
  LoopbackServer site;
  site.server().Get("/", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content(request.get_header_value("Host"), "text/plain");
  });
  site.start();
  HttpSettings settings = quick_http_settings();
  // Host and port of the URL, then the address and port to connect to instead. An http URL without
  // a port uses 80, so that is the port the entry has to name.
  settings.connect_to = {"shop.test:80:127.0.0.1:" + std::to_string(site.port())};
  HttpClient client(settings);
  HttpResponse response = client.get("http://shop.test/", {});
  // Only the connection is redirected: the Host header and final_url keep the name from the URL,
  // and the name needs no DNS entry.
  EXPECT_EQ(response.text, "shop.test");
  EXPECT_EQ(response.final_url, "http://shop.test/");
}

TEST(HttpClient, TrustsOnlyCertificatesItIsToldToTrust) {
  test::SelfSignedCertificate certificate;
  // Stays in scope until the last request, as the settings carry only the path of the file in it.
  test::TempFolder folder;
  certificate.write_pem(folder / "ca.pem");
  LoopbackServer site(certificate);
  site.page("/", "<p>secure</p>");
  site.start();

  HttpClient untrusting(quick_http_settings());
  // Caught by hand because EXPECT_THROW would check the type but not the kind. ADD_FAILURE covers
  // the case that nothing is thrown.
  try {
    untrusting.get(site.url("/"), {});
    ADD_FAILURE() << "a self-signed certificate was accepted";
  } catch (const HttpError& error) {
    EXPECT_EQ(error.kind(), "SSLError") << error.what();
  }

  HttpSettings trusting = quick_http_settings();
  // The server and its certificate are the same as above, so this setting alone makes the
  // difference.
  trusting.ca_file = (folder / "ca.pem").string();
  HttpClient client(trusting);
  EXPECT_EQ(client.get(site.url("/"), {}).text, "<p>secure</p>");
}

// Despite its name, path holds the complete URL, as some rows don't point to the test's server at
// all.
struct FailureCase {
  const char* name;
  std::string path;
  std::string kind;
};

TEST(HttpClient, ReportsRequestFailuresByKind) {
  LoopbackServer site;
  site.stalled("/stall");
  site.server().Get("/stall-mid-body", [&site](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("text/html", [&site](size_t offset, httplib::DataSink& sink) {
      // Sends the 8 bytes of "<p>begin" once, so the stall begins after the headers and part of
      // the body have arrived.
      if (offset == 0) return sink.write("<p>begin", 8);
      while (!site.stopping()) std::this_thread::sleep_for(20ms);
      // Reached only when the server is stopping. The loop above polls for that every 20 ms, so
      // the handler's thread can end.
      return false;
    });
  });
  site.server().Get("/reset", [](const httplib::Request&, httplib::Response& response) {
    // The header promises 100000 bytes and only 1000 are sent, so the client can tell the closed
    // connection from a complete body.
    response.set_content_provider(100000, "text/html", [](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset > 0) return false;  // drops the connection after the first part
      static const std::string part(1000, 'x');
      return sink.write(part.data(), part.size());
    });
  });
  // The two pages point to each other, so only the limit of 5 redirects in the quick settings ends
  // the request.
  site.redirect("/loop-a", "/loop-b");
  site.redirect("/loop-b", "/loop-a");
  site.start();

  const std::vector<FailureCase> cases = {
      {"stall before the headers", site.url("/stall"), "Timeout"},
      {"stall in the body", site.url("/stall-mid-body"), "Timeout"},
      {"reset mid-body", site.url("/reset"), "ConnectionError"},
      {"redirect loop", site.url("/loop-a"), "TooManyRedirects"},
      {"refused", "http://127.0.0.1:" + std::to_string(test::closed_loopback_port()) + "/", "ConnectionError"},
      {"https to a plain server", "https://127.0.0.1:" + std::to_string(site.port()) + "/", "SSLError"},
      {"not http", "ftp://127.0.0.1/", "InvalidURL"},
  };
  // One client for all rows, so a failed request must not disturb the next one.
  HttpClient client(quick_http_settings());
  for (const auto& failure : cases) {
    try {
      client.get(failure.path, {});
      ADD_FAILURE() << failure.name << ": no failure";
    } catch (const HttpError& error) {
      EXPECT_EQ(error.kind(), failure.kind) << failure.name << ": " << error.what();
      EXPECT_STRNE(error.what(), "") << failure.name;
    }
  }
}

TEST(HttpClient, EndsARequestThatOutlastsItsDeadline) {
  test::RawResponder dripping_head = test::dripping_header_lines();
  test::RawResponder dripping_body = test::dripping_body("text/html", "<p>");
  HttpSettings settings = quick_http_settings();
  // Longer than the read time-out of 1 s. As the deadline's message is expected below, data has to
  // keep arriving often enough that the read time-out doesn't end the request first.
  settings.attempt_deadline = 2s;
  HttpClient client(settings);
  // Pointers, so that the list refers to the two running servers instead of copying them.
  for (const test::RawResponder* server : {&dripping_head, &dripping_body}) {
    const std::string url = server->url("/");
    try {
      client.get(url, {});
      ADD_FAILURE() << url << ": no failure";
    } catch (const HttpError& error) {
      EXPECT_EQ(error.kind(), "Timeout");
      // The whole text is compared, because a silent server gives the same kind with another
      // message. The limit is given in milliseconds, 2 s as 2000.
      EXPECT_EQ(std::string(error.what()), "Read timed out: the answer from " + url + " took longer than 2000 ms");
    }
  }
}

TEST(HttpClient, NamesTheReadTimeOutOfASilentServer) {
  LoopbackServer site;
  site.stalled("/stall");
  site.start();
  HttpClient client(quick_http_settings());
  try {
    client.get(site.url("/stall"), {});
    ADD_FAILURE() << "no failure";
  } catch (const HttpError& error) {
    // The quick settings leave the deadline at 30 s, so the 1 s read time-out comes first and the
    // message speaks of missing data, not of a slow answer.
    EXPECT_EQ(std::string(error.what()), "Read timed out: no data from " + site.url("/stall") + " for 1000 ms");
  }
}

}  // namespace
}  // namespace ft
