/*
 * Drives check_robots against small loopback servers and compares the allowed flag and the reason
 * text of its verdict. RobotsSite runs an httplib server on a thread of its own: a test sets a
 * handler with answer(), passes page() to check_robots and may then look at last_request(). The
 * handler and the last request are shared with the server thread under one mutex. Endless,
 * compressed or missing answers come from test::RawResponder and SilentListener instead.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "directory/robots_gate.h"
#include "directory/user_agent.h"
#include "support/gzip_bomb.h"
#include "support/loopback_server.h"
#include "support/peak_memory.h"
#include "support/sanitized_build.h"

namespace ft {
namespace {

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

HttpSettings time_limits(std::chrono::milliseconds connect, std::chrono::milliseconds read) {
  HttpSettings settings;
  settings.connect_timeout = connect;
  settings.read_timeout = read;
  return settings;
}

// Loopback answers come at once, but a busy machine or an instrumented build can stall the server
// for a second or more in the middle of a large body; only the tests that mean to time out set less.
const HttpSettings QUICK_SETTINGS = time_limits(std::chrono::milliseconds(10000), std::chrono::milliseconds(10000));

// A loopback site whose answers each test sets.
class RobotsSite {
 public:
  RobotsSite() {
    // The pattern takes GET requests for any path, so the targets of redirects reach the same
    // handler as /robots.txt.
    server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      Handler answer;
      {
        // The lock covers only the copy. The handler then runs outside it, so a slow answer holds
        // up neither answer() nor last_request(), and replacing answer_ meanwhile cannot destroy
        // the function being run.
        std::lock_guard lock(mutex_);
        last_request_ = request;
        answer = answer_;
      }
      if (answer) answer(request, response);
    });
    // Binding comes before the thread starts, so port_ is settled before a test can ask for
    // page(). The wait below holds the constructor until the server runs, as a stop() sent earlier
    // could be lost and leave the destructor's join waiting.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~RobotsSite() {
    // stop() ends listen_after_bind and so lets the thread finish. The thread must be joined
    // before the members go, because it uses server_ and destroying a joinable std::thread ends
    // the process.
    server_.stop();
    thread_.join();
  }

  void answer(Handler handler) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(handler);
  }
  void answer(int status, const std::string& body, const std::string& content_type) {
    // Captured by value, because the handler runs later on the server thread, for as many requests
    // as come until the next answer().
    answer([=](const httplib::Request&, httplib::Response& response) {
      response.status = status;
      response.body = body;
      if (!content_type.empty()) response.set_header("Content-Type", content_type);
    });
  }
  httplib::Request last_request() {
    std::lock_guard lock(mutex_);
    return last_request_;
  }
  std::string page(const std::string& path = "/agencies/seo") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  Handler answer_;
  httplib::Request last_request_;
};

// The rows fix the order of the checks. A 404 allows even with an HTML body and a 403 refuses even
// when its body says Allow, so the status comes first. An HTML type on a 200 refuses although the
// rules in it allow, so the type comes before the rules.
TEST(CheckRobots, JudgesStatusTypeAndRulesInOrder) {
  RobotsSite site;
  const struct {
    const char* label;
    int status;
    std::string body;
    std::string content_type;
    bool allowed;
    std::string reason;
  } cases[] = {
      {"missing file", 404, "", "text/plain", true, "No robots.txt restrictions found"},
      {"missing file with html error page", 404, "<html>nope</html>", "text/html", true,
       "No robots.txt restrictions found"},
      {"unauthorised", 401, "", "text/plain", false, "robots.txt access was refused (401)"},
      {"forbidden", 403, "User-agent: *\nAllow: /\n", "text/plain", false, "robots.txt access was refused (403)"},
      {"gone", 410, "", "text/plain", false, "Could not verify robots.txt (HTTP 410)"},
      {"unavailable", 503, "", "text/plain", false, "Could not verify robots.txt (HTTP 503)"},
      {"html instead of rules", 200, "User-agent: *\nAllow: /\n", "Text/HTML; charset=utf-8", false,
       "robots.txt returned a verification page instead of rules"},
      {"xhtml instead of rules", 200, "", "application/xhtml+xml", false,
       "robots.txt returned a verification page instead of rules"},
      {"rules forbid", 200, "User-agent: *\nDisallow: /agencies\n", "text/plain", false,
       "This URL is disallowed by the website's robots.txt rules"},
      {"rules allow", 200, "User-agent: *\nDisallow: /private\n", "text/plain", true, "Allowed by robots.txt"},
      {"no content type is read as rules", 200, "User-agent: *\nDisallow: /\n", "", false,
       "This URL is disallowed by the website's robots.txt rules"},
      {"empty file", 200, "", "text/plain", true, "Allowed by robots.txt"},
      {"other status below 400 is read as rules", 203, "User-agent: *\nDisallow: /\n", "text/plain", false,
       "This URL is disallowed by the website's robots.txt rules"},
  };
  for (const auto& c : cases) {
    site.answer(c.status, c.body, c.content_type);
    // The URL is the same for each row, so a verdict remembered from the row before would fail
    // here.
    const RobotsVerdict verdict = check_robots(site.page(), QUICK_SETTINGS);
    EXPECT_EQ(verdict.allowed, c.allowed) << c.label;
    EXPECT_EQ(verdict.reason, c.reason) << c.label;
  }
}

TEST(CheckRobots, AsksTheOriginsRobotsFileWithTheDirectoryAgent) {
  RobotsSite site;
  site.answer(200, "User-agent: *\nAllow: /\n", "text/plain");
  ASSERT_TRUE(check_robots(site.page("/list;p?q=1#frag"), QUICK_SETTINGS).allowed);
  const auto request = site.last_request();
  EXPECT_EQ(request.path, "/robots.txt");
  EXPECT_TRUE(request.params.empty());
  EXPECT_EQ(request.get_header_value("User-Agent"), USER_AGENT);
  EXPECT_EQ(request.get_header_value("Accept"), "text/plain,*/*;q=0.5");
  EXPECT_NE(USER_AGENT.find("Safari/537.36 TallowfenDirectoryExtractor/1.0 (+mailto:"), std::string::npos);
  EXPECT_EQ(USER_AGENT.back(), ')');
}

TEST(CheckRobots, MatchesTheQueryOfThePage) {
  RobotsSite site;
  site.answer(200, "User-agent: *\nDisallow: /*?\n", "text/plain");
  EXPECT_TRUE(check_robots(site.page("/list"), QUICK_SETTINGS).allowed);
  EXPECT_FALSE(check_robots(site.page("/list?page=2"), QUICK_SETTINGS).allowed);
}

TEST(CheckRobots, FollowsRedirectsAndJudgesTheLastAnswer) {
  RobotsSite site;
  // The path /moved/2 falls through to the rules. They are judged against the page first asked
  // for, /agencies/seo, not against the address the file moved to.
  site.answer([](const httplib::Request& request, httplib::Response& response) {
    if (request.path == "/robots.txt") return response.set_redirect("/moved/1");
    if (request.path == "/moved/1") return response.set_redirect("/moved/2", 301);
    response.set_content("User-agent: *\nDisallow: /agencies\n", "text/plain");
  });
  const RobotsVerdict verdict = check_robots(site.page(), QUICK_SETTINGS);
  EXPECT_FALSE(verdict.allowed);
  EXPECT_EQ(verdict.reason, "This URL is disallowed by the website's robots.txt rules");

  site.answer([](const httplib::Request& request, httplib::Response& response) {
    if (request.path == "/robots.txt") return response.set_redirect("/gone");
    response.status = 404;
  });
  EXPECT_EQ(check_robots(site.page(), QUICK_SETTINGS).reason, "No robots.txt restrictions found");

  // Each answer leads back to /robots.txt, so the client has to give up by itself. rfind from
  // position 0 can match only at the start, which makes it a prefix test; the rest of the reason
  // is left open.
  site.answer([](const httplib::Request&, httplib::Response& response) { response.set_redirect("/robots.txt"); });
  const RobotsVerdict loop = check_robots(site.page(), QUICK_SETTINGS);
  EXPECT_FALSE(loop.allowed);
  EXPECT_EQ(loop.reason.rfind("Could not verify robots.txt: ", 0), 0u) << loop.reason;
}

TEST(CheckRobots, DecodesTheDeclaredCharacterSet) {
  RobotsSite site;
  // In ISO-8859-1 the single byte E9 is é, which the page spells C3 A9 in UTF-8, so the rule
  // matches only once decoded. The /cafe check shows that the byte was not just dropped, since a
  // rule of /caf would forbid it.
  site.answer(200, "User-agent: *\nDisallow: /caf\xe9\n", "text/plain; charset=ISO-8859-1");
  EXPECT_FALSE(check_robots(site.page("/caf\xc3\xa9/menu"), QUICK_SETTINGS).allowed);
  EXPECT_TRUE(check_robots(site.page("/cafe"), QUICK_SETTINGS).allowed);
}

TEST(CheckRobots, OddBodiesStillGiveTheRulesVerdict) {
  RobotsSite site;
  std::string garbage;
  for (int i = 0; i < 100000; ++i) garbage += static_cast<char>((i * 131) % 256);
  site.answer(200, garbage, "text/plain");
  EXPECT_EQ(check_robots(site.page(), QUICK_SETTINGS).reason, "Allowed by robots.txt");

  std::string large = "User-agent: *\n";
  while (large.size() < 10 * 1024 * 1024) large += "Disallow: /some/long/private/path/segment\n";
  large += "Disallow: /agencies\n";
  site.answer(200, large, "text/plain");
  EXPECT_EQ(check_robots(site.page(), QUICK_SETTINGS).reason, "Allowed by robots.txt")
      << "a rule far beyond the size limit is never read";

  // The pattern asks for a path that ends in x, and /agencies/seo does not. A matcher that tried
  // each way of sharing the path among 50,000 stars would not come back in reasonable time.
  site.answer(200, "User-agent: *\nDisallow: /" + std::string(50000, '*') + "x$\n", "text/plain");
  EXPECT_TRUE(check_robots(site.page(), QUICK_SETTINGS).allowed);
}

TEST(CheckRobots, ReadsTheFirst500KibibytesOfDecodedText) {
  EXPECT_EQ(MAX_ROBOTS_BYTES, 512000u);
  RobotsSite site;
  // The agent line comes last, so a cut anywhere in "Disallow: /" leaves a rule that forbids nothing.
  const std::string rule = "User-agent: *\nDisallow: /";
  // Builds a file of exactly the given size. For 512000, 5069 filler lines of 101 bytes give
  // 511969, a last comment of 6 bytes makes 511975, and the 25 bytes of the rule reach 512000. The
  // 2 in the loop condition keeps room for the # and line break of that last comment, so the
  // subtraction cannot wrap around.
  const auto file_of_size = [&](std::size_t size) {
    const std::string filler_line = "# " + std::string(98, 'x') + "\n";
    std::string file;
    while (file.size() + filler_line.size() + rule.size() + 2 <= size) file += filler_line;
    file += "#" + std::string(size - file.size() - rule.size() - 2, 'x') + "\n";
    return file + rule;
  };
  site.answer(200, file_of_size(MAX_ROBOTS_BYTES), "text/plain");
  EXPECT_FALSE(check_robots(site.page(), QUICK_SETTINGS).allowed) << "the whole file fits";
  site.answer(200, file_of_size(MAX_ROBOTS_BYTES + 1), "text/plain");
  EXPECT_TRUE(check_robots(site.page(), QUICK_SETTINGS).allowed) << "the last byte is cut off";
}

// A file longer than the limit whose cut falls `kept` bytes into `tail`: the line the cut broke
// off is dropped, a line the cut left whole is read.
TEST(CheckRobots, DropsTheLineTheSizeLimitCutShort) {
  struct Case {
    const char* label;
    std::string tail;
    std::size_t kept;
    std::string path;
    bool allowed;
  };
  // With 8 bytes kept, the first tail ends as Allow: /, which would tie with the Disallow: / of
  // the head and win. With 29 kept, the second ends as Disallow: /shop-, whose 6 characters would
  // beat the 5 of /shop and refuse /shop-open. The last two keep 20 bytes: 19 of rule and one line
  // end.
  const Case cases[] = {
      {"an allow rule cut to a shorter one", "Allow: /public-area\n", 8, "/other", false},
      {"a disallow rule cut to a shorter one", "Allow: /shop\nDisallow: /shop-closed\n", 29, "/shop-open", true},
      {"a rule whose line break fits is kept", "Allow: /public-area\n", 20, "/public-area/1", true},
      {"a carriage return ends the line", "Allow: /public-area\r\n", 20, "/public-area/1", true},
  };
  RobotsSite site;
  for (const auto& c : cases) {
    const std::string head = "User-agent: *\nDisallow: /\n";
    const std::string filler_line = "#" + std::string(99, 'x') + "\n";
    std::string file = head;
    while (file.size() + filler_line.size() + c.kept + 2 <= MAX_ROBOTS_BYTES) file += filler_line;
    // Pads the file to MAX_ROBOTS_BYTES minus kept, so the tail starts exactly there. The 1000
    // characters after the tail push the file over the limit, without which nothing would be cut.
    file += "#" + std::string(MAX_ROBOTS_BYTES - file.size() - c.kept - 2, 'x') + "\n";
    file += c.tail + std::string(1000, '#');
    ASSERT_EQ(file.substr(MAX_ROBOTS_BYTES - c.kept, c.kept), c.tail.substr(0, c.kept)) << c.label;
    site.answer(200, file, "text/plain");
    EXPECT_EQ(check_robots(site.page(c.path), QUICK_SETTINGS).allowed, c.allowed) << c.label;
  }
}

TEST(CheckRobots, InflatesAGzipBombOnlyUpToTheSizeLimit) {
  // 300 MB of comments in about 300 KB on the wire, with a rule at the very end.
  const std::string comment_block = "#" + std::string(65534, 'x') + "\n";
  test::RawResponder server(
      test::gzip_response("text/plain", test::gzip_bomb("User-agent: *\n", comment_block, 4800, "Disallow: /\n")));
  // Taken after the compressed answer is built, so that memory does not count against the fetch.
  // The inflated text would be 4800 blocks of 65536 bytes, 314,572,800 in all, against an accepted
  // growth of 64.
  const std::size_t peak_before = test::peak_resident_mebibytes();
  const RobotsVerdict verdict = check_robots(server.url("/agencies/seo"), QUICK_SETTINGS);
  EXPECT_EQ(verdict.reason, "Allowed by robots.txt");
  if (test::MEMORY_FIGURES_MEAN_SOMETHING) {
    EXPECT_LT(test::peak_resident_mebibytes(), peak_before + 64) << "the inflated text is never held";
  }
}

TEST(CheckRobots, ReadsAFileThatStartsWithAByteOrderMark) {
  RobotsSite site;
  // If the mark stayed in front of User-agent, no group would open, the Disallow would belong to
  // no agent and the page would be allowed.
  site.answer(200, "\xEF\xBB\xBFUser-agent: *\nDisallow: /\n", "text/plain; charset=utf-8");
  EXPECT_EQ(check_robots(site.page(), QUICK_SETTINGS).reason,
            "This URL is disallowed by the website's robots.txt rules");
}

TEST(CheckRobots, RefusesWhenTheAnswerOutlastsTheDeadline) {
  HttpSettings settings = QUICK_SETTINGS;
  // The read timeout stays at 10 seconds, so the 2000 ms in the expected reason can come only from
  // this deadline. The text of the dripping body forbids nothing, so judging it unfinished would
  // show up as allowed.
  settings.attempt_deadline = std::chrono::seconds(2);
  test::RawResponder dripping_head = test::dripping_header_lines();
  test::RawResponder dripping_body = test::dripping_body("text/plain", "User-agent: *\n#");
  for (const test::RawResponder* server : {&dripping_head, &dripping_body}) {
    const RobotsVerdict verdict = check_robots(server->url("/agencies/seo"), settings);
    EXPECT_FALSE(verdict.allowed);
    EXPECT_EQ(verdict.reason, "Could not verify robots.txt: Read timed out: the answer from " +
                                  server->url("/robots.txt") + " took longer than 2000 ms");
  }
}

// A listening socket that never accepts: the connection opens and then nothing is ever said.
class SilentListener {
 public:
  // The kernel completes connections into the backlog without accept(), so a client connects and
  // then waits for its read timeout. Port 0 in the zeroed address lets the system choose a free
  // port, which getsockname reads back.
  SilentListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "could not open a loopback listener";
    }
    port_ = ntohs(address.sin_port);
  }
  ~SilentListener() { close(); }
  // Called early by one test and again by the destructor. Setting fd_ to -1 keeps the second call
  // from closing a number the system may have given out again.
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  std::string page() const { return "http://127.0.0.1:" + std::to_string(port_) + "/x"; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(CheckRobots, NetworkFailuresRefuseWithTheClientsReason) {
  SilentListener stalled;
  const RobotsVerdict silent =
      check_robots(stalled.page(), time_limits(std::chrono::milliseconds(2000), std::chrono::milliseconds(300)));
  EXPECT_FALSE(silent.allowed);
  EXPECT_EQ(silent.reason.rfind("Could not verify robots.txt: Read timed out", 0), 0u) << silent.reason;

  SilentListener closed;
  const std::string refused_page = closed.page();
  closed.close();
  const RobotsVerdict refused = check_robots(refused_page, QUICK_SETTINGS);
  EXPECT_FALSE(refused.allowed);
  EXPECT_EQ(refused.reason.rfind("Could not verify robots.txt: ", 0), 0u) << refused.reason;
  EXPECT_EQ(refused.reason.find("  "), std::string::npos) << refused.reason;
  EXPECT_EQ(refused.reason.find('\n'), std::string::npos) << refused.reason;

  // An unclosed IPv6 bracket, a scheme other than HTTP and text without a scheme each have to come
  // back as a refusal, not as an exception.
  for (const std::string bad : {"https://[bad/x", "ftp://127.0.0.1/x", "not a url"}) {
    const RobotsVerdict malformed = check_robots(bad, QUICK_SETTINGS);
    EXPECT_FALSE(malformed.allowed) << bad;
    EXPECT_EQ(malformed.reason.rfind("Could not verify robots.txt: ", 0), 0u) << malformed.reason;
  }
}

}  // namespace
}  // namespace ft
