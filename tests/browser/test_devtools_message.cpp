/*
 * Checks the two steps that turn a DevTools message's raw text into JSON.
 * replace_lone_surrogate_escapes rewrites escapes in place, and read_devtools_message returns a
 * parsed value, a fault text and an id together. The tables pair each input with the exact
 * repaired text, or with the id that must survive a failed parse.
 */
#include "browser/devtools_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ft::browser {
namespace {

struct RepairCase {
  const char* label;
  std::string text;
  std::string repaired;
};

TEST(ReplaceLoneSurrogateEscapes, ReplacesOnlyEscapesOfLoneSurrogates) {
  const std::vector<RepairCase> cases{
      {"lone high", R"(["a\ud800b"])", R"(["a\ufffdb"])"},
      {"lone low", R"(["\uDC00"])", R"(["\ufffd"])"},
      {"high at the end of the string", R"(["x\ud83d"])", R"(["x\ufffd"])"},
      {"high before a non-surrogate escape", R"(["\ud800\u0041"])", R"(["\ufffd\u0041"])"},
      {"two highs, then a low: the second pairs", R"(["\ud800\ud83d\ude00"])", R"(["\ufffd\ud83d\ude00"])"},
      {"low before a high", R"(["\udc00\ud800"])", R"(["\ufffd\ufffd"])"},
      {"pair kept", R"(["\ud83d\ude00"])", R"(["\ud83d\ude00"])"},
      {"escaped backslash is not an escape", R"(["\\ud800"])", R"(["\\ud800"])"},
      {"escaped backslash, then a real escape", R"(["\\\ud800"])", R"(["\\\ufffd"])"},
      {"escaped quote before", R"(["\"\udfff"])", R"(["\"\ufffd"])"},
      {"cut-off escape at the end", R"(["\ud8)", R"(["\ud8)"},
      {"backslash last", "\\", "\\"},
      {"plain text", R"({"id":1,"result":{}})", R"({"id":1,"result":{}})"},
  };
  for (const auto& c : cases) {
    // The call edits its argument, so it gets a copy and the const table keeps the input.
    std::string text = c.text;
    replace_lone_surrogate_escapes(text);
    EXPECT_EQ(text, c.repaired) << c.label;
  }
}

TEST(ReadDevtoolsMessage, ReadsLoneSurrogatesAsReplacementCharacters) {
  const DevtoolsMessage message = read_devtools_message(R"({"id":7,"result":{"value":"a\ud800b\udc00\ud83d\ude00"}})");
  ASSERT_TRUE(message.value.is_object());
  // EF BF BD is U+FFFD in UTF-8. The literal is split before the b because b is a hex digit and
  // would otherwise be read as part of the \xBD escape.
  EXPECT_EQ(message.value["result"]["value"],
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD\xF0\x9F\x98\x80");
  EXPECT_EQ(message.fault, "");
}

struct UnreadableCase {
  const char* label;
  std::string text;
  // Empty when no top-level id comes before the fault; an id inside result does not count.
  std::optional<long> id;
};

TEST(ReadDevtoolsMessage, AnUnreadableMessageSaysWhereAndKeepsAnIdReadBeforeTheFault) {
  const std::vector<UnreadableCase> cases{
      {"bad byte after the id", "{\"id\":12,\"result\":{\"value\":\"\xFF\"}}", 12},
      {"cut short after the id", R"({"id":13,"result":{"value":[1,2)", 13},
      {"number out of range after the id", R"({"id":14,"result":{"value":1e999}})", 14},
      {"nested id is not the reply's", "{\"result\":{\"id\":5,\"x\":\xFF}}", std::nullopt},
      {"id after the fault", "{\"result\":\xFF,\"id\":9}", std::nullopt},
      {"event", "{\"method\":\"Page.x\",\"params\":{\"t\":\"\xFF\"}}", std::nullopt},
      {"not JSON at all", "garbage", std::nullopt},
  };
  for (const auto& c : cases) {
    const DevtoolsMessage message = read_devtools_message(c.text);
    EXPECT_TRUE(message.value.is_discarded()) << c.label;
    // rfind with position 0 can match only at the start, so this is a prefix test; the byte number
    // after it is left open.
    EXPECT_EQ(message.fault.rfind("malformed JSON at byte ", 0), 0u) << c.label << ": " << message.fault;
    EXPECT_EQ(message.id, c.id) << c.label;
  }
}

}  // namespace
}  // namespace ft::browser
