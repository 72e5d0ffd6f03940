#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/pattern.h"

namespace ft {
namespace {

std::vector<std::string> all_matches(const Pattern& pattern, std::string_view subject) {
  std::vector<std::string> found;
  for (const auto match : pattern.find_all(subject)) found.emplace_back(match);
  return found;
}

TEST(Pattern, FindAllVisitsEveryMatchInOrder) {
  struct Case {
    std::string expression;
    bool caseless;
    std::string subject;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {R"(\d+)", false, "a1b22c333", {"1", "22", "333"}},
      {"abc", true, "ABC xabc", {"ABC", "abc"}},
      {"abc", false, "ABC xabc", {"abc"}},
      // Empty matches step over one whole character, never into the middle of one.
      {"x*", false, "axb", {"", "x", "", ""}},
      {"x*", false, "\u00e9\u20ac", {"", "", ""}},
      // Letters, digits and spaces are Unicode's.
      {R"(\w+)", false, "na\u00efve caf\u00e9 \u0661\u0662", {"na\u00efve", "caf\u00e9", "\u0661\u0662"}},
      {R"(\S+)", false, "a\u00a0b\u2003c", {"a", "b", "c"}},
      // Bytes that are not UTF-8 take part in no match, and do not stop the search.
      {R"(\w+)",
       false,
       "ab\xff"
       "cd\xc3",
       {"ab", "cd"}},
      {"q", false, "", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(all_matches(Pattern(c.expression, c.caseless), c.subject), c.expected) << c.expression;
  }
}

TEST(Pattern, AMatchTooDeepForTheJitStackIsFoundByTheInterpreter) {
  std::string subject;
  for (int i = 0; i < 200'000; ++i) subject += "ab";
  subject += "c";
  const auto found = Pattern("(a|b)+c").find_first(subject);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ((*found)[0].size(), subject.size());
}

// Nested repeats backtrack exponentially on a long run of "a" that lacks its "b": the matching
// budget runs out there, and only there.
TEST(Pattern, AStretchThatExhaustsTheMatchingBudgetCostsOnlyItself) {
  const std::string run = std::string(40, 'a') + "c";
  const Pattern pattern("(a+)+b");
  EXPECT_EQ(all_matches(pattern, "ab " + run + " then aab and " + run + " ab"),
            (std::vector<std::string>{"ab", "aab", "ab"}));
  EXPECT_EQ(all_matches(pattern, run + "\u00e9 x" + run + "aab"), std::vector<std::string>{});
  const auto found = pattern.find_first(run + " aab");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ((*found)[0], "aab");
  EXPECT_FALSE(Pattern("(a+)+b").matches_whole(run));
}

TEST(Pattern, FindFirstGivesEveryGroupAndAnEmptyOneForAGroupThatDidNotTakePart) {
  const auto found = Pattern("(a)|(b)").find_first("xb");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, (Pattern::Groups{"b", "", "b"}));
  EXPECT_FALSE(Pattern("(a)|(b)").find_first("xyz").has_value());
}

TEST(Pattern, MatchesWholeNeedsTheWholeSubject) {
  struct Case {
    std::string expression;
    std::string subject;
    bool expected;
  };
  const Case cases[] = {
      {R"(\d+)", "123", true},
      {R"(\d+)", "123a", false},
      {R"(\d+)", "a123", false},
      // The first alternative matches a prefix only; the whole subject needs the second.
      {"a|ab", "ab", true},
      {"x*", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Pattern(c.expression).matches_whole(c.subject), c.expected) << c.expression << " on " << c.subject;
  }
}

TEST(Pattern, ReplaceAllInsertsTheReplacementLiterally) {
  EXPECT_EQ(Pattern(R"(\s+)").replace_all("a  b\tc", "$1\\"), "a$1\\b$1\\c");
  EXPECT_EQ(Pattern("x*").replace_all("ab", "-"), "-a-b-");
  EXPECT_EQ(Pattern("z").replace_all("ab", "-"), "ab");
}

TEST(Pattern, AnExpressionThatDoesNotCompileSaysWhere) {
  try {
    Pattern broken("ab(c");
    ADD_FAILURE() << "an unbalanced group compiled";
  } catch (const std::invalid_argument& error) {
    EXPECT_NE(std::string(error.what()).find("offset 4"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace ft
