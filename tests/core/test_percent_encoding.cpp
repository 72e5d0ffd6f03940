#include <gtest/gtest.h>

#include <string>

#include "core/percent_encoding.h"

namespace ft {
namespace {

TEST(PercentDecoding, DecodesEveryCompleteEscapeAndKeepsTheRest) {
  struct Case {
    std::string text;
    PlusSign plus;
    std::string expected;
  };
  const Case cases[] = {
      {"%41%62", PlusSign::kept, "Ab"},
      {"%e2%82%AC", PlusSign::kept, "\u20ac"},
      {"%ff", PlusSign::kept, "\xff"},  // raw bytes: repairing them is the caller's choice
      {"100%", PlusSign::kept, "100%"},
      {"%4", PlusSign::kept, "%4"},
      {"%zz%4g", PlusSign::kept, "%zz%4g"},
      {"%%41", PlusSign::kept, "%A"},
      {"%4%41", PlusSign::kept, "%4A"},
      {"%2541", PlusSign::kept, "%41"},  // decoded once, not twice
      {"a+b", PlusSign::kept, "a+b"},
      {"a+b", PlusSign::space, "a b"},
      {"%2B", PlusSign::space, "+"},  // an escaped plus stays a plus in a form query
      {"", PlusSign::space, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(percent_decode_bytes(c.text, c.plus), c.expected) << c.text;
  }
}

TEST(PercentDecoding, DecodesEscapesAsUtf8AndKeepsEverythingElse) {
  struct Case {
    const char* input;
    const char* expected;
  };
  const Case cases[] = {
      {"%2B1%20555", "+1 555"},       {"a+b", "a+b"},
      {"caf%C3%A9", "caf\xC3\xA9"},   {"bad%C3 %FFx", "bad\xEF\xBF\xBD \xEF\xBF\xBDx"},
      {"100% %zz %4", "100% %zz %4"},
  };
  for (const auto& c : cases) EXPECT_EQ(percent_decode(c.input), c.expected) << c.input;
}

TEST(FormEncoding, KeepsUnreservedAsciiAndEscapesEveryOtherByte) {
  std::string out = "q=";
  append_form_encoded(out, std::string("a_b.c-d~E9 +%&\xC3\xA9\0\xFF", 18));
  EXPECT_EQ(out, "q=a_b.c-d~E9+%2B%25%26%C3%A9%00%FF");
  EXPECT_EQ(percent_decode_bytes(out.substr(2), PlusSign::space), std::string("a_b.c-d~E9 +%&\xC3\xA9\0\xFF", 18));
}

}  // namespace
}  // namespace ft
