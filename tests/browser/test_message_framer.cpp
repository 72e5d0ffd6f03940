/*
 * Feeds a MessageFramer chunks of a NUL-separated stream and compares the messages it hands back,
 * in order, with those expected. Chunk borders may fall anywhere, even inside a UTF-8 character,
 * without changing the result.
 */
#include "browser/message_framer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ft::browser {
namespace {

using namespace std::string_literals;

struct FramingCase {
  const char* label;
  // Written with the s suffix where a NUL occurs, since a plain literal would be cut at its first
  // NUL when made into a string.
  std::vector<std::string> reads;
  std::vector<std::string> expected;
};

TEST(MessageFramer, SplitsTheStreamAtNulBytesWhateverTheReadBoundaries) {
  const std::vector<FramingCase> cases{
      {"one message per read", {"{\"id\":1}\0"s, "{\"id\":2}\0"s}, {R"({"id":1})", R"({"id":2})"}},
      {"two messages in one read", {"{\"a\":1}\0{\"b\":2}\0"s}, {R"({"a":1})", R"({"b":2})"}},
      {"message split over reads", {"{\"me", "thod\":", "\"x\"}\0"s}, {R"({"method":"x"})"}},
      {"split right before the NUL", {"{}", "\0"s}, {"{}"}},
      {"tail kept for later", {"{}\0{\"x\""s}, {"{}"}},
      {"multi-byte text split inside a character", {"{\"t\":\"\xC3", "\xA9\"}\0"s}, {"{\"t\":\"\xC3\xA9\"}"}},
  };
  for (const auto& c : cases) {
    // A framer keeps the unfinished tail between feeds, so each case needs its own.
    MessageFramer framer;
    std::vector<std::string> got;
    for (const auto& read : c.reads) {
      for (auto& message : framer.feed(read)) got.push_back(message);
    }
    EXPECT_EQ(got, c.expected) << c.label;
  }
}

}  // namespace
}  // namespace ft::browser
