/*
 * Checks how HtmlDocument parses a page and answers questions about it: elements by tag or
 * attribute, their decoded attributes, and text for a single element or the whole page. Malformed,
 * very deep and empty input must still give a usable document, and a document must survive being
 * moved.
 */
#include "web/html_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ft {
namespace {

std::vector<std::string> hrefs(const HtmlDocument& document) {
  std::vector<std::string> values;
  for (const auto& anchor : document.elements_by_tag("a")) {
    values.emplace_back(anchor.attribute("href").value_or("<none>"));
  }
  return values;
}

TEST(HtmlDocument, FindsElementsInDocumentOrderWithDecodedAttributes) {
  HtmlDocument document(
      "<p><A HREF='/one?a=1&amp;b=2'>One</A><a>no link</a><a href>empty</a>"
      "<a href=\"x\" href=\"second\">dup</a></p><template><a href=/inside-template></a></template>");
  // Of two href attributes the first wins, and anchors inside a template are found too, although
  // visible_text leaves templates out.
  EXPECT_EQ(hrefs(document), (std::vector<std::string>{"/one?a=1&b=2", "<none>", "", "x", "/inside-template"}));
}

TEST(HtmlDocument, FindsElementsByAttributeAndNamesUnknownTags) {
  HtmlDocument document("<span data-cfemail=\"0a0b\">x</span><My-Widget Data-CFEmail='ff'></My-Widget>");
  auto found = document.elements_with_attribute("data-cfemail");
  // ASSERT, because the lines below index into the result.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].tag_name(), "span");
  EXPECT_EQ(found[1].tag_name(), "my-widget");
  EXPECT_TRUE(found[1].has_tag("MY-WIDGET"));
  EXPECT_EQ(found[1].attribute("DATA-CFEMAIL"), "ff");
}

TEST(HtmlDocument, VisibleTextLeavesOutScriptsStylesTemplatesAndComments) {
  HtmlDocument document(
      "<!DOCTYPE html><html><head><title>Acme &amp; Co</title><style>p{color:red}</style>"
      "<script>var hidden = 'a@b.com';</script></head><body><!-- note -->"
      "<p>Call <b>us</b>to<i>day</i></p><template><p>later</p></template><noscript>enable js</noscript>"
      "</body></html>");
  // Text nodes are joined by one space and keep their own blanks: "Call " and "us" end up two
  // spaces apart, and "to" and "day" become two words.
  EXPECT_EQ(document.visible_text(), "Acme & Co Call  us to day enable js");
}

TEST(HtmlDocument, ElementTextJoinsItsTextNodes) {
  HtmlDocument document("<a href='/contact'> Contact <span>us</span>today </a>");
  auto anchors = document.elements_by_tag("a");
  ASSERT_EQ(anchors.size(), 1u);
  // The outer blanks stay, so a caller that compares link texts has to trim them.
  EXPECT_EQ(anchors[0].text(), " Contact  us today ");
}

TEST(HtmlDocument, ToleratesMalformedAndHostileInput) {
  HtmlDocument unclosed("<div><p>open <a href='/x'>link <b>bold");
  EXPECT_EQ(hrefs(unclosed), std::vector<std::string>{"/x"});
  EXPECT_EQ(unclosed.visible_text(), "open  link  bold");

  HtmlDocument invalid_utf8(std::string("<p>caf\xC3 \xFF\xFE end</p>", 19));
  // Each of the three invalid bytes becomes a replacement character of its own.
  EXPECT_EQ(invalid_utf8.visible_text(), "caf\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD end");

  std::string deep;
  // 10000 elements are open at once, and the link at the bottom must still be found.
  for (int i = 0; i < 5000; ++i) deep += "<div><b>";
  deep += "<a href='/deep'>bottom</a>";
  HtmlDocument nested(deep);
  EXPECT_EQ(hrefs(nested), std::vector<std::string>{"/deep"});
  EXPECT_EQ(nested.visible_text(), "bottom");

  // past the last code point; the parser's own arithmetic would wrap around
  HtmlDocument huge_references("<a href=&#xEEEEEEEA;x>&#x100000041;</a>");
  EXPECT_EQ(hrefs(huge_references), std::vector<std::string>{"\xEF\xBF\xBD"
                                                             "x"});
  // Cut to 32 bits, 0x100000041 would be 0x41, the letter "A".
  EXPECT_EQ(huge_references.visible_text(), "\xEF\xBF\xBD");

  HtmlDocument empty("");
  EXPECT_TRUE(empty.elements_by_tag("a").empty());
  EXPECT_EQ(empty.visible_text(), "");
}

TEST(HtmlDocument, MovesOwnership) {
  HtmlDocument first("<a href='/kept'></a>");
  HtmlDocument second(std::move(first));
  HtmlDocument third("<p></p>");
  // The target already owns a parsed page, which the assignment has to replace.
  third = std::move(second);
  EXPECT_EQ(hrefs(third), std::vector<std::string>{"/kept"});
}

}  // namespace
}  // namespace ft
