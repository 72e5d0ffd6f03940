/*
 * Drives a real browser against a loopback web server and checks what a Page reports back:
 * navigation, element reads, script results, scrolling, crashes and slow motion. The fixture
 * launches a browser, a context and a page for each test; the test then registers its routes,
 * starts the server and navigates. Failures are compared by the text of the BrowserError, which
 * message_of extracts. Time limits passed to the calls are upper bounds, so the tests wait that
 * long only where a timeout is the expected result.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "browser/browser.h"
#include "support/loopback_server.h"

namespace ft::browser {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;

constexpr milliseconds LOAD{30000};

// Turns the expected exception into a string that can be compared. Only BrowserError is caught, so
// another exception type still fails the test, and "(no error)" makes a missing failure readable
// in the output.
std::string message_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const BrowserError& error) {
    return error.what();
  }
  return "(no error)";
}

class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    browser_ = Browser::launch();
    // The viewport and user agent are repeated as literals in the first test, so both places must
    // change together.
    context_ = browser_->new_context({.viewport = {1000, 700}, .user_agent = "FerntraceTest/1.0 (+ops@example.test)"});
    page_ = context_->new_page();
  }

  // Members are destroyed in reverse order: the page, its context and the browser go before the
  // server they load from.
  test::LoopbackServer site_;
  std::unique_ptr<Browser> browser_;
  std::unique_ptr<BrowserContext> context_;
  std::unique_ptr<Page> page_;
};

TEST_F(PageTest, NavigatesAndPresentsTheContextsUserAgentAndViewport) {
  std::string agent_seen;
  site_.server().Get("/", [&](const httplib::Request& request, httplib::Response& response) {
    agent_seen = request.get_header_value("User-Agent");
    response.set_content("<title>Home</title><h1>Welcome</h1>", "text/html");
  });
  site_.start();
  page_->navigate(site_.url("/"), LOAD);
  EXPECT_EQ(page_->url(), site_.url("/"));
  EXPECT_EQ(page_->evaluate("document.title"), "Home");
  EXPECT_EQ(agent_seen, "FerntraceTest/1.0 (+ops@example.test)");
  // Checks the same settings from inside the page, as scripts see them. The raw string needs the
  // json delimiter because the user agent ends in )" and would close a plain raw string early.
  EXPECT_EQ(page_->evaluate("[navigator.userAgent, innerWidth, innerHeight]"),
            json::parse(R"json(["FerntraceTest/1.0 (+ops@example.test)", 1000, 700])json"));
}

TEST_F(PageTest, NavigationFailuresNameTheCauseAndTheDeadline) {
  site_.stalled("/stalled");
  site_.page("/after", "<p>fine</p>");
  site_.start();
  // Nothing listens on this port, so the connection is refused at once and the error carries
  // Chromium's own code and the address.
  const std::string refused = "http://127.0.0.1:" + std::to_string(test::closed_loopback_port()) + "/";
  EXPECT_EQ(message_of([&] { page_->navigate(refused, LOAD); }), "net::ERR_CONNECTION_REFUSED at " + refused);

  const std::string stalled = site_.url("/stalled");
  const std::string timeout = message_of([&] { page_->navigate(stalled, milliseconds(700)); });
  // Only the start of the message and the presence of the address are fixed; the wording between
  // them is free.
  EXPECT_EQ(timeout.rfind("Timeout 700ms exceeded.", 0), 0u) << timeout;
  EXPECT_NE(timeout.find(stalled), std::string::npos) << timeout;

  // The page stays usable after both failures.
  page_->navigate(site_.url("/after"), LOAD);
  EXPECT_EQ(page_->text("p", milliseconds(2000)), "fine");
}

TEST_F(PageTest, SameDocumentNavigationCompletes) {
  site_.page("/", "<p id=a>here</p>");
  site_.start();
  page_->navigate(site_.url("/"), LOAD);
  // Changing only the fragment loads no new document, so waiting for another load event would run
  // into the 5 second limit.
  page_->navigate(site_.url("/#section"), milliseconds(5000));
  EXPECT_EQ(page_->url(), site_.url("/#section"));
}

TEST_F(PageTest, ElementReadsWaitForLateElementsAndTakeTheFirstMatchInDocumentOrder) {
  site_.page("/", R"(<div class="b">second kind first</div><p class="a">
                     first <b>bold</b>  text</p><span style="display:none">hidden</span>
                     <a id="site" href="/relative?x=1">link</a><a id="bare">no href</a>
                     <script>setTimeout(() => {
                       const late = document.createElement('h2'); late.textContent = 'Arrived';
                       document.body.appendChild(late); }, 400);</script>)");
  site_.start();
  page_->navigate(site_.url("/"), LOAD);
  // The script adds this h2 about 400 ms after it runs, so the read has to keep looking until it
  // appears.
  EXPECT_EQ(page_->text("h2", milliseconds(5000)), "Arrived");
  // The selector names p.a first, but div.b stands earlier in the document and wins.
  EXPECT_EQ(page_->text("p.a, div.b", milliseconds(1000)), "second kind first");
  // The source has a line break, a nested element and a double space here; the expected text has
  // them collapsed as a browser renders them.
  EXPECT_EQ(page_->text("p.a", milliseconds(1000)), "first bold text");
  // The attribute comes back as written, not resolved against the page's address. An element that
  // lacks it gives nullopt instead of an error.
  EXPECT_EQ(page_->attribute("#site", "href", milliseconds(1000)), "/relative?x=1");
  EXPECT_EQ(page_->attribute("#bare", "href", milliseconds(1000)), std::nullopt);

  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(message_of([&] { page_->text("#missing", milliseconds(600)); }),
            "Timeout 600ms exceeded waiting for an element matching #missing.");
  // A lower bound only: it proves the wait was not cut short, without assuming how fast the
  // machine is.
  EXPECT_GE(std::chrono::steady_clock::now() - started, milliseconds(600));
  // A selector that cannot be parsed must be reported as such, not as an element that never
  // arrived.
  EXPECT_NE(message_of([&] { page_->text("p[", milliseconds(600)); }).find("not a valid selector"), std::string::npos);
}

TEST_F(PageTest, APollSurvivesThePageNavigatingAway) {
  site_.page("/start", "<p>leaving</p><script>setTimeout(() => { location.href = '/next'; }, 300);</script>");
  site_.page("/next", "<p id='landed'>Next page</p>");
  site_.start();
  page_->navigate(site_.url("/start"), LOAD);
  // The wait begins on /start, where #landed does not exist, and has to carry on in the document
  // that replaces it after about 300 ms.
  EXPECT_EQ(page_->text("#landed", milliseconds(10000)), "Next page");
  EXPECT_EQ(page_->url(), site_.url("/next"));
}

TEST_F(PageTest, ScriptsReturnStructuredValuesAndReportTheirExceptions) {
  site_.page("/", R"(<a href="/one&x=1">1</a><a href="https://elsewhere.test/two">2</a><a href="three">3</a>)");
  site_.start();
  page_->navigate(site_.url("/"), LOAD);
  // The href property, unlike the attribute, is resolved by the browser, so "three" becomes the
  // server's /three.
  EXPECT_EQ(page_->evaluate_all("a", "links => links.map(link => link.href)"),
            json::array({site_.url("/one&x=1"), "https://elsewhere.test/two", site_.url("/three")}));
  // With no match the function still runs, on an empty list.
  EXPECT_EQ(page_->evaluate_all("section", "found => found.length"), 0);
  EXPECT_EQ(page_->evaluate_function("() => ({title: document.title, items: [1, 'two', null], ok: true})"),
            json::parse(R"({"title": "", "items": [1, "two", null], "ok": true})"));
  // A promise is awaited and its result returned. The undefined below has no JSON form and reads
  // as null.
  EXPECT_EQ(page_->evaluate("Promise.resolve(41 + 1)"), 42);
  EXPECT_EQ(page_->evaluate("undefined"), nullptr);

  const std::string thrown =
      message_of([&] { page_->evaluate("(() => { throw new Error('card script broke'); })()"); });
  // Only the beginning is compared, which leaves room for more detail after the message.
  EXPECT_EQ(thrown.rfind("Script failed: Error: card script broke", 0), 0u) << thrown;
  EXPECT_NE(message_of([&] { page_->evaluate_all("a", "links => links.missing.length"); }).find("TypeError"),
            std::string::npos);
}

TEST_F(PageTest, TextWithLoneSurrogatesArrivesWithReplacementCharacters) {
  site_.page("/", R"(<p>ready</p><script>
                     document.querySelector('p').textContent = 'lone \ud800 high, lone \udc00 low, pair \ud83d\ude00';
                     document.title = 'a\udfff';</script>)");
  site_.start();
  page_->navigate(site_.url("/"), LOAD);
  const std::string expected = "lone \xEF\xBF\xBD high, lone \xEF\xBF\xBD low, pair \xF0\x9F\x98\x80";
  // Reading the whole body must give the paragraph alone: the script element's source is not part
  // of the rendered text.
  EXPECT_EQ(page_->text("body", milliseconds(10000)), expected);
  // A backslash written before "ud800" is text, not an escape.
  EXPECT_EQ(page_->evaluate_function("() => [document.title, '\\\\ud800', '\\ud800']"),
            json::parse(R"(["a\ufffd", "\\ud800", "\ufffd"])"));
}

TEST_F(PageTest, ScrollingByScriptAndByMouseWheel) {
  site_.page("/", R"(<style>body{margin:0} #feed{width:400px;height:300px;overflow-y:scroll}
                     #feed div{height:5000px}</style><div id="feed" role="feed"><div>tall</div></div>)");
  site_.start();
  page_->navigate(site_.url("/"), LOAD);
  // The content is 5000 px tall in a 300 px box, so it can scroll up to 4700 and the full 3000 is
  // reached.
  page_->evaluate_on_first("div[role=\"feed\"]", "feed => feed.scrollBy(0, 3000)", milliseconds(1000));
  EXPECT_EQ(page_->evaluate("document.getElementById('feed').scrollTop"), 3000);

  page_->evaluate("document.getElementById('feed').scrollTop = 0");
  // The wheel acts on what lies under the pointer. With no body margin the 400 by 300 feed starts
  // at the corner, so (100, 100) is inside it.
  page_->mouse_move(100, 100);
  page_->mouse_wheel(0, 600);
  // The wheel scrolls asynchronously; wait for it without assuming a speed.
  json scrolled = 0;
  // At most 100 looks, 50 ms apart, so about 5 seconds before the check below fails.
  for (int i = 0; i < 100 && scrolled == 0; ++i) {
    std::this_thread::sleep_for(milliseconds(50));
    scrolled = page_->evaluate("document.getElementById('feed').scrollTop");
  }
  EXPECT_GT(scrolled.get<double>(), 0);
}

TEST_F(PageTest, ACrashedPageFailsItsCallsWithoutWaiting) {
  site_.page("/", "<p>alive</p>");
  site_.start();
  page_->navigate(site_.url("/"), LOAD);
  // Chromium's built-in crash address ends the page's renderer process, so the navigation itself
  // has to throw.
  EXPECT_THROW(page_->navigate("chrome://crash", LOAD), BrowserError);
  // The 60 second limit would show up as a long wait and a timeout message if the crash were not
  // noticed.
  EXPECT_EQ(message_of([&] { page_->text("p", milliseconds(60000)); }), "Runtime.evaluate: The page crashed.");
  // The browser itself lives on.
  auto other = context_->new_page();
  other->navigate(site_.url("/"), LOAD);
  EXPECT_EQ(other->text("p", milliseconds(2000)), "alive");
}

TEST_F(PageTest, SlowMotionDelaysEveryAction) {
  // The fixture's browser has no slow motion, so this test launches its own.
  auto slow_browser = Browser::launch({.slow_motion = milliseconds(150)});
  auto slow_context = slow_browser->new_context();
  auto slow_page = slow_context->new_page();
  site_.page("/", "<p>x</p>");
  site_.start();
  const auto started = std::chrono::steady_clock::now();
  slow_page->navigate(site_.url("/"), LOAD);
  slow_page->text("p", milliseconds(1000));
  slow_page->url();
  // Three actions at 150 ms each make 450 ms, and url() counts as one of them. The clock starts
  // after the page is made, so the setup delays do not help reach the bound.
  EXPECT_GE(std::chrono::steady_clock::now() - started, milliseconds(450));
}

}  // namespace
}  // namespace ft::browser
