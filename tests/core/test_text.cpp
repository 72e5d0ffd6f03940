#include <gtest/gtest.h>

#include <string>

#include "core/text.h"

namespace ft {
namespace {

struct CleanCase {
  std::string input;
  std::string expected;
};

class CleanTextTest : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleanTextTest, CollapsesUnicodeWhitespace) { EXPECT_EQ(clean_text(GetParam().input), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Table, CleanTextTest,
    ::testing::Values(CleanCase{"", ""}, CleanCase{" \t\r\n ", ""}, CleanCase{"  Acme   Ltd  ", "Acme Ltd"},
                      // no-break space, em space, tab and line feed between words
                      CleanCase{"a\u00A0b\u2003c\td\ne", "a b c d e"},
                      CleanCase{"\v\fa\x1C\x1D\x1E\x1F"
                                "b",
                                "a b"},
                      CleanCase{"a\u0085b\u1680c\u2000d\u200Ae", "a b c d e"},
                      CleanCase{"a\u2028b\u2029c\u202Fd\u205Fe\u3000f", "a b c d e f"},
                      // the zero-width space and the Mongolian vowel separator are not whitespace
                      CleanCase{"a\u200Bb", "a\u200Bb"}, CleanCase{"a\u180Eb", "a\u180Eb"},
                      CleanCase{"\u200B", "\u200B"},
                      // other multi-byte text passes unchanged
                      CleanCase{"Caf\u00E9 \u4E2D\u6587 \U0001F600", "Caf\u00E9 \u4E2D\u6587 \U0001F600"}));

TEST(CleanText, InvalidUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(clean_text("a\xFF"
                       "b"),
            "a\uFFFD"
            "b");
  EXPECT_EQ(clean_text("x \xC3"), "x \uFFFD");          // truncated sequence at the end
  EXPECT_EQ(clean_text("\xE2\x80 y"), "\uFFFD y");      // truncated three-byte sequence
  EXPECT_EQ(clean_text("\xC0\xA0z"), "\uFFFD\uFFFDz");  // overlong encoding of a space is no space
}

TEST(CleanText, NumbersGiveTheirDecimalFormAndZeroIsEmpty) {
  EXPECT_EQ(clean_text(std::int64_t{12}), "12");
  EXPECT_EQ(clean_text(std::int64_t{-7}), "-7");
  EXPECT_EQ(clean_text(std::int64_t{0}), "");
}

}  // namespace
}  // namespace ft
