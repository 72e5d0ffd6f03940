// The connection against a scripted peer on a real socket pair, for replies no Chromium sends on purpose.
#include "browser/cdp_connection.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "browser/browser_error.h"
#include "browser/message_framer.h"

namespace ft::browser {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;
using namespace std::string_literals;

// Plays the browser's end of the pipe: answers each command with the bytes `answer` gives for it.
class ScriptedBrowser {
 public:
  using Answer = std::function<std::string(const json& command)>;

  // Each direction gets its own socket pair: end 0 goes to the connection under test, end 1 stays
  // with the script. The thread starts last because serve() uses both descriptors and the answer
  // function.
  explicit ScriptedBrowser(Answer answer) : answer_(std::move(answer)) {
    int commands[2];
    int replies[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, commands) != 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, replies) != 0) {
      throw std::runtime_error("cannot create a socket pair");
    }
    command_fd_ = commands[1];
    reply_fd_ = replies[1];
    connection_ = std::make_unique<CdpConnection>(std::make_unique<PipeTransport>(commands[0], replies[0]));
    thread_ = std::thread([this] { serve(); });
  }
  ~ScriptedBrowser() {
    connection_.reset();  // closes the parent's ends, so serve() reads end of file
    thread_.join();
    ::close(command_fd_);
    ::close(reply_fd_);
  }

  CdpConnection& connection() { return *connection_; }

 private:
  void serve() {
    MessageFramer framer;
    char buffer[4096];
    ssize_t n = 0;
    // Returns 0 once the connection has closed its end and -1 on an error; either ends the thread,
    // which the destructor's join waits for.
    while ((n = ::recv(command_fd_, buffer, sizeof buffer, 0)) > 0) {
      // One read can hold part of a command or several at once. The framer lives across reads and
      // hands over complete commands.
      for (const auto& command : framer.feed(std::string_view(buffer, static_cast<std::size_t>(n)))) {
        // The bytes go out exactly as given, so the answer must bring its own closing NUL, and may
        // hold several messages.
        const std::string bytes = answer_(json::parse(command));
        ::send(reply_fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      }
    }
  }

  Answer answer_;
  int command_fd_ = -1;
  int reply_fd_ = -1;
  std::unique_ptr<CdpConnection> connection_;
  std::thread thread_;
};

std::string id_of(const json& command) { return std::to_string(command.at("id").get<long>()); }

// Folds a result, a time-out or another failure into one text, so a test can compare outcomes
// directly.
std::string outcome_of(CdpConnection& connection) {
  try {
    return connection.call("Runtime.evaluate", json::object(), "", milliseconds(60000)).dump();
  } catch (const BrowserTimeout& timeout) {
    // The prefix keeps an expired deadline distinct from an immediate failure.
    return std::string("time-out: ") + timeout.what();
  } catch (const BrowserError& error) {
    return error.what();
  }
}

TEST(CdpConnection, AReplyThatCannotBeReadFailsItsCallAtOnce) {
  // The byte FF cannot occur in UTF-8, so the JSON parser rejects the reply although its id is
  // intact. The s suffix keeps the closing NUL in the string.
  ScriptedBrowser browser(
      [](const json& command) { return "{\"id\":" + id_of(command) + ",\"result\":{\"value\":\"\xFF\"}}\0"s; });
  const std::string outcome = outcome_of(browser.connection());
  // rfind with position 0 tests for a prefix, which leaves the reported byte offset open.
  EXPECT_EQ(outcome.rfind("Runtime.evaluate: Chromium sent a reply that could not be read (malformed JSON at byte ", 0),
            0u)
      << outcome;
  // The connection stays usable for the next call.
  EXPECT_EQ(outcome_of(browser.connection()), outcome);
}

TEST(CdpConnection, AnUnreadableEventIsSkippedAndTheReplyAfterItArrives) {
  ScriptedBrowser browser([](const json& command) {
    // The broken event and the good reply go out in one send, so skipping the first must not lose
    // the second.
    return "{\"method\":\"Page.lifecycleEvent\",\"params\":{\"name\":\"\xFF\"}}\0"s + "{\"id\":" + id_of(command) +
           R"(,"result":{"value":"\ud800 ok"}})" + "\0"s;
  });
  EXPECT_EQ(outcome_of(browser.connection()), "{\"value\":\"\xEF\xBF\xBD ok\"}");
}

}  // namespace
}  // namespace ft::browser
