#include <gtest/gtest.h>

#include <string>

#include "web/html_entities.h"
#include "web/percent_decoding.h"
#include "web/utf8.h"

namespace ft {
namespace {

struct Case {
  const char* input;
  const char* expected;
};

TEST(HtmlReferences, DecodesAsTheStandardsTokenizerDoes) {
  const Case cases[] = {
      {"info&#64;acme.com", "info@acme.com"},
      {"info&#x40;acme.com &#X40;", "info@acme.com @"},
      {"a&commat;b &amp; c", "a@b & c"},
      {"&amp &lt&gt; &copy2024", "& <> \xC2\xA9" "2024"},   // legacy names need no ";"
      {"&notit; &notin; &notinx", "\xC2\xACit; \xE2\x88\x89 \xC2\xACinx"},  // longest name wins
      {"&commat &unknown; & &; &#; &#x; &#xZ", "&commat &unknown; & &; &#; &#x; &#xZ"},
      {"&CounterClockwiseContourIntegral;", "\xE2\x88\xB3"},
      {"&acE;", "\xE2\x88\xBE\xCC\xB3"},                    // two code points
      {"&#0; &#xD800; &#x110000; &#99999999999999999999;", "\xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD"},
      {"&#128;&#x9F;&#x81;", "\xE2\x82\xAC\xC5\xB8\xC2\x81"},  // Windows-1252 except the holes
      {"&#65&#66;C", "ABC"},
      {"trailing &", "trailing &"},
      {"no references at all", "no references at all"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_html_references(c.input), c.expected) << c.input;
}

TEST(PercentDecoding, DecodesEscapesAsUtf8AndKeepsEverythingElse) {
  const Case cases[] = {
      {"%2B1%20555", "+1 555"},
      {"a+b", "a+b"},
      {"caf%C3%A9", "caf\xC3\xA9"},
      {"bad%C3 %FFx", "bad\xEF\xBF\xBD \xEF\xBF\xBDx"},
      {"100% %zz %4", "100% %zz %4"},
  };
  for (const auto& c : cases) EXPECT_EQ(percent_decode(c.input), c.expected) << c.input;
}

TEST(Utf8Repair, ReplacesEachMaximalInvalidSubsequence) {
  EXPECT_EQ(repair_utf8("ok \xC3\xA9 \xF0\x9F\x98\x80"), "ok \xC3\xA9 \xF0\x9F\x98\x80");
  EXPECT_EQ(repair_utf8("\xE2\x82x"), "\xEF\xBF\xBDx");            // truncated sequence: one U+FFFD
  EXPECT_EQ(repair_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // encoded surrogate
  EXPECT_EQ(repair_utf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong form
  EXPECT_EQ(repair_utf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

}  // namespace
}  // namespace ft
