/*
 * Checks UTF-8 validation, repair, decoding, encoding and cutting against byte strings written as
 * hex escapes. A table of ill-formed inputs goes through all three repair rules, and other tests
 * hold the functions to one another: validity must agree with repair leaving a text unchanged, and
 * decoding must read back what encoding wrote. Repair by part, counting, decoding and cutting
 * share one notion of an ill-formed part, so a change in how bytes are grouped into parts shows up
 * in several tests at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/utf8.h"

namespace ft {
namespace {

// Must stay above HOSTILE_CASES: both are built at run time, in order of definition, and the
// table's rows copy this string.
const std::string R = "\xEF\xBF\xBD";  // U+FFFD

struct HostileCase {
  const char* kind;
  std::string bytes;
  std::string each_part;              // Utf8Repair::replace_each_part
  std::string each_broken_character;  // Utf8Repair::replace_each_broken_character
  std::string dropped;                // Utf8Repair::drop
};

// The two replacing rules differ in how they group bytes. E2 82 is the start of a possible
// character, so it is one part and gets one mark under both rules. C0 can never start a character,
// so C0 AF is two parts but one broken character. ED allows only 80 to 9F next, so ED A0 80 falls
// into three parts. A run of stray continuations is also a single broken character, while FE FF
// gives two marks under both rules.
const HostileCase HOSTILE_CASES[] = {
    {"truncated, then ASCII", "\xE2\x82x", R + "x", R + "x", "x"},
    {"truncated at the end", "abc\xE2\x82", "abc" + R, "abc" + R, "abc"},
    {"truncated four-byte sequence", "\xF0\x9F\x98", R, R, ""},
    {"overlong two bytes", "\xC0\xAF", R + R, R, ""},
    {"overlong three bytes", "\xE0\x80\xAF", R + R + R, R, ""},
    {"overlong four bytes", "\xF0\x80\x80\xAF", R + R + R + R, R, ""},
    {"high surrogate", "\xED\xA0\x80", R + R + R, R, ""},
    {"low surrogate", "\xED\xBF\xBF", R + R + R, R, ""},
    {"above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R, R, ""},
    {"lead byte beyond F4", "\xF5\x80\x80\x80", R + R + R + R, R, ""},
    {"five-byte lead with continuations", "\xFC\x80\x80\x80", R + R + R + R, R, ""},
    {"one stray continuation", "\x80", R, R, ""},
    {"stray continuations",
     "a\x80\xBF\x80"
     "b",
     "a" + R + R + R + "b", "a" + R + "b", "ab"},
    {"bytes that never start a sequence", "\xFE\xFF", R + R, R + R, ""},
    {"continuation after a whole character", "\xC3\xA9\x80", "\xC3\xA9" + R, "\xC3\xA9" + R, "\xC3\xA9"},
};

TEST(Utf8Repair, EachRuleGivesValidTextFromHostileBytes) {
  for (const auto& c : HOSTILE_CASES) {
    EXPECT_FALSE(is_valid_utf8(c.bytes)) << c.kind;
    EXPECT_EQ(repair_utf8(c.bytes, Utf8Repair::replace_each_part), c.each_part) << c.kind;
    EXPECT_EQ(repair_utf8(c.bytes, Utf8Repair::replace_each_broken_character), c.each_broken_character) << c.kind;
    EXPECT_EQ(repair_utf8(c.bytes, Utf8Repair::drop), c.dropped) << c.kind;
    // Each U+FFFD of the first rule stands for one ill-formed part, and a part counts as one character.
    std::size_t marks = 0;
    // No input in the table holds U+FFFD itself, so each match is a mark made by repair. For the
    // row "stray continuations" there are three marks and "ab" is left after dropping, so the
    // count must be 5.
    for (std::size_t at = c.each_part.find(R); at != std::string::npos; at = c.each_part.find(R, at + 1)) ++marks;
    EXPECT_EQ(character_count(c.bytes), character_count(c.dropped) + marks) << c.kind;
  }
}

TEST(Utf8Repair, WellFormedTextPassesEveryRuleUnchanged) {
  // The texts include a genuine U+FFFD, which the drop rule must keep because it is well formed.
  // The explicit length 10 carries the last text past its NUL byte.
  const std::string texts[] = {
      "",
      "plain ASCII text longer than one word of eight bytes",
      "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBD",  // two, three and four bytes, and a U+FFFD
      "\xF4\x8F\xBF\xBF \xED\x9F\xBF \xEE\x80\x80",              // U+10FFFF and both sides of the surrogates
      std::string("nul\0inside", 10),
  };
  for (const auto& text : texts) {
    EXPECT_TRUE(is_valid_utf8(text)) << text;
    // With nothing ill-formed the result is the size of the text, which is 0 for the empty one.
    EXPECT_EQ(first_invalid_utf8(text), text.size()) << text;
    for (const auto repair :
         {Utf8Repair::replace_each_part, Utf8Repair::replace_each_broken_character, Utf8Repair::drop}) {
      EXPECT_EQ(repair_utf8(text, repair), text) << text;
    }
  }
}

TEST(Utf8Repair, ReplacesEachMaximalInvalidSubsequence) {
  // The lambda hides the function of the same name, so the call inside needs the ft:: prefix;
  // without it the name would refer to the lambda being defined.
  const auto repair_utf8 = [](std::string_view bytes) { return ft::repair_utf8(bytes, Utf8Repair::replace_each_part); };
  EXPECT_EQ(repair_utf8("ok \xC3\xA9 \xF0\x9F\x98\x80"), "ok \xC3\xA9 \xF0\x9F\x98\x80");
  EXPECT_EQ(repair_utf8("\xE2\x82x"), "\xEF\xBF\xBDx");                            // truncated sequence: one U+FFFD
  EXPECT_EQ(repair_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // encoded surrogate
  EXPECT_EQ(repair_utf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");                  // overlong form
  EXPECT_EQ(repair_utf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

// The literals are split after the last escape because a following hex digit would join it:
// "\x82B" would be read as one escape.
TEST(Utf8Repair, DropsEachIllFormedPartAndResumesAfterIt) {
  const auto drop_invalid_utf8 = [](std::string_view bytes) { return repair_utf8(bytes, Utf8Repair::drop); };
  EXPECT_EQ(drop_invalid_utf8("A\xE2\x82"
                              "B"),
            "AB");  // truncated sequence, then ASCII
  EXPECT_EQ(drop_invalid_utf8("\xC0\xAF"
                              "x"),
            "x");  // overlong form
  EXPECT_EQ(drop_invalid_utf8("\xED\xA0\x80"
                              "y"),
            "y");  // surrogate
  EXPECT_EQ(drop_invalid_utf8("\xF4\x90\x80\x80"
                              "z"),
            "z");  // above U+10FFFF
  EXPECT_EQ(drop_invalid_utf8("caf\xC3\xA9 \xF0\x9F\x8C\xBF"), "caf\xC3\xA9 \xF0\x9F\x8C\xBF");
  EXPECT_EQ(first_invalid_utf8("ok\xC3\xA9\xFF"), 4u);
}

TEST(ValidUtf8, TellsExactlyTheTextsThatRepairLeavesUnchanged) {
  const std::string texts[] = {
      "",
      "plain ASCII text longer than one word of eight bytes",
      "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",  // two, three and four bytes
      "twelve bytes\xC3",                           // cut short at the end
      "eight by\x80tes and more",                   // a stray continuation after a whole word
      "\xC0\xAF",                                   // an overlong form
      "\xED\xA0\x80",                               // a surrogate
      "\xF4\x90\x80\x80",                           // beyond U+10FFFF
      std::string("nul\0inside", 10),
  };
  for (const auto& text : texts) {
    EXPECT_EQ(is_valid_utf8(text), repair_utf8(text, Utf8Repair::replace_each_broken_character) == text) << text;
  }
  // The loop only compares two functions with each other. These fixed answers also catch the case
  // where both are wrong in the same way, such as accepting everything.
  EXPECT_TRUE(is_valid_utf8(texts[2]));
  EXPECT_FALSE(is_valid_utf8(texts[4]));
}

TEST(Utf8Validation, FindsTheFirstBadByteAfterWholeWordsOfAscii) {
  EXPECT_EQ(first_invalid_utf8("ok\xC3\xA9\xFF"), 4u);
  // "eight by" fills exactly eight bytes, so the bad byte opens the second word. The next case
  // fails four bytes into a second word, and the last one after two whole words.
  EXPECT_EQ(first_invalid_utf8("eight by\x80tes and more"), 8u);
  EXPECT_EQ(first_invalid_utf8("twelve bytes\xC3"), 12u);
  EXPECT_FALSE(is_valid_utf8("sixteen bytes ok\xC0\xAF"));
}

TEST(Utf8Decoding, ReadsEachCharacterAndStepsOverAnIllFormedPartAsOne) {
  const std::string text =
      "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xE2\x82"
      "b";
  std::size_t offset = 0;
  std::u32string read;
  std::vector<std::size_t> offsets;
  // The loop ends only because next_code_point moves the offset forward on ill-formed bytes too:
  // E2 82 reads as one U+FFFD and takes the offset from 10 to 12.
  while (offset < text.size()) {
    read += next_code_point(text, offset);
    offsets.push_back(offset);
  }
  EXPECT_EQ(read, U"a\u00E9\u20AC\U0001F600\uFFFDb");
  EXPECT_EQ(offsets, (std::vector<std::size_t>{1, 3, 6, 10, 12, 13}));
  EXPECT_EQ(utf8_sequence_length(text, 6), 4u);
  // A length of 0 means that no well-formed character starts at that offset.
  EXPECT_EQ(utf8_sequence_length(text, 10), 0u);
}

TEST(Utf8Encoding, WritesEachLengthAndReadsBackTheSame) {
  // The values sit at the edges of the encoded lengths: U+07FF is the last with two bytes, U+0800
  // the first with three, U+10000 the first with four and U+10FFFF the highest of all.
  for (const char32_t code_point :
       {U'\0', U'A', U'\u00E9', U'\u07FF', U'\u0800', U'\uFFFD', U'\U00010000', U'\U0010FFFF'}) {
    std::string written;
    append_utf8(written, code_point);
    EXPECT_TRUE(is_valid_utf8(written)) << static_cast<unsigned>(code_point);
    std::size_t offset = 0;
    EXPECT_EQ(next_code_point(written, offset), code_point);
    EXPECT_EQ(offset, written.size());
  }
}

// A cut at every byte of a text of one-, two-, three- and four-byte characters.
TEST(Utf8Cut, FirstCharactersNeverSplitsOneAndACutTextRepairsToItsWholeCharacters) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";
  // Entry n is the byte length of the first n characters, which take 1, 2, 3, 4 and 1 bytes.
  const std::size_t boundaries[] = {0, 1, 3, 6, 10, 11};
  for (std::size_t count = 0; count < std::size(boundaries); ++count) {
    EXPECT_EQ(first_characters(text, count), text.substr(0, boundaries[count])) << count;
  }
  EXPECT_EQ(first_characters(text, 99), text);
  EXPECT_EQ(character_count(text), 5u);
  std::size_t whole = 0;  // the last boundary at or before the cut
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    while (whole + 1 < std::size(boundaries) && boundaries[whole + 1] <= cut) ++whole;
    const std::string piece = text.substr(0, cut);
    const bool on_boundary = boundaries[whole] == cut;
    EXPECT_EQ(is_valid_utf8(piece), on_boundary) << cut;
    // A cut inside a character leaves one truncated part, hence a single mark. At cut 8 the last
    // boundary is 6, so repair gives the first six bytes and one U+FFFD, and dropping gives the
    // six bytes alone.
    EXPECT_EQ(repair_utf8(piece, Utf8Repair::replace_each_part),
              text.substr(0, boundaries[whole]) + (on_boundary ? "" : R))
        << cut;
    EXPECT_EQ(repair_utf8(piece, Utf8Repair::drop), text.substr(0, boundaries[whole])) << cut;
  }
}

TEST(Utf8Cut, AnIllFormedPartCountsAsOneCharacterWhenCutting) {
  // Cutting does not repair: the ill-formed bytes come back as they were, counted as one
  // character.
  EXPECT_EQ(first_characters("\xE2\x82x\xC3\xA9", 1), "\xE2\x82");
  EXPECT_EQ(first_characters("\xE2\x82x\xC3\xA9", 2), "\xE2\x82x");
  EXPECT_EQ(character_count("\xC0\xAF"), 2u);
}

}  // namespace
}  // namespace ft
