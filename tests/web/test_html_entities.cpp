/*
 * Compares two functions with tables of input and expected text: decode_html_references turns
 * character references into UTF-8, and with_numeric_references_in_range only rewrites markup,
 * replacing numeric references that are too large.
 */
#include <gtest/gtest.h>

#include <string>

#include "web/html_entities.h"

namespace ft {
namespace {

struct Case {
  const char* input;
  const char* expected;
};

// "&notit;" holds no full name, so the legacy name "not" is taken and "it;" stays; "&notin;"
// matches whole, but "notin" without its ";" falls back to "not" as well. Newer names such as
// "commat" need the ";".
TEST(HtmlReferences, DecodesAsTheStandardsTokenizerDoes) {
  const Case cases[] = {
      {"info&#64;acme.com", "info@acme.com"},
      {"info&#x40;acme.com &#X40;", "info@acme.com @"},
      {"a&commat;b &amp; c", "a@b & c"},
      {"&amp &lt&gt; &copy2024",
       "& <> \xC2\xA9"
       "2024"},                                                             // legacy names need no ";"
      {"&notit; &notin; &notinx", "\xC2\xACit; \xE2\x88\x89 \xC2\xACinx"},  // longest name wins
      {"&commat &unknown; & &; &#; &#x; &#xZ", "&commat &unknown; & &; &#; &#x; &#xZ"},
      {"&CounterClockwiseContourIntegral;", "\xE2\x88\xB3"},
      {"&acE;", "\xE2\x88\xBE\xCC\xB3"},  // two code points
      {"&#0; &#xD800; &#x110000; &#99999999999999999999;", "\xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD"},
      {"&#128;&#x9F;&#x81;", "\xE2\x82\xAC\xC5\xB8\xC2\x81"},  // Windows-1252 except the holes
      {"&#65&#66;C", "ABC"},
      {"trailing &", "trailing &"},
      {"no references at all", "no references at all"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_html_references(c.input), c.expected) << c.input;
}

// The last code point is 0x10FFFF = 1114111, so 1114112 is the first number replaced. Smaller ones
// stay untouched, even &#0;, and the replacement gets a ";" whether or not the original had one,
// which keeps following letters apart.
TEST(HtmlReferences, NumericReferencesPastTheLastCodePointAreWrittenAsTheReplacementCharacter) {
  const Case cases[] = {
      {"<a href=&#xEEEEEEEa>", "<a href=&#xFFFD;>"},
      {"&#x110000; &#1114112 &#99999999999999999999;x", "&#xFFFD; &#xFFFD; &#xFFFD;x"},
      // Hex-like letters after a decimal reference stay letters.
      {"&#16452404d44614f4e", "&#xFFFD;d44614f4e"},
      {"&#x10FFFF; &#1114111; &#0; &#x; &#", "&#x10FFFF; &#1114111; &#0; &#x; &#"},
      {"&&#x100000041;&", "&&#xFFFD;&"},
  };
  for (const auto& c : cases) EXPECT_EQ(with_numeric_references_in_range(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace ft
