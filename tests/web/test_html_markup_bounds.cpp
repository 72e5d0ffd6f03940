/*
 * Checks that bound_html_markup limits how deep elements nest and how many attributes a tag has,
 * while ordinary markup passes through unchanged. The first tests compare its output text exactly.
 * The later ones go through extract_from_html and HtmlDocument with huge pages and expect the
 * contacts, links and text that simple markup gives.
 */
#include "web/html_markup_bounds.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "web/html_contacts.h"
#include "web/html_document.h"

namespace ft {
namespace {

std::string repeated(const std::string& text, std::size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// A file that can't be opened gives an empty string, not an error.
std::string read_fixture(const std::string& name) {
  std::ifstream in(std::string(FT_TEST_DATA_DIR) + "/web/" + name, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// A missing href and an empty one both give "" here. The values are as written in the page, not
// resolved.
std::vector<std::string> hrefs(const HtmlDocument& document) {
  std::vector<std::string> values;
  for (const auto& anchor : document.elements_by_tag("a")) values.emplace_back(anchor.attribute("href").value_or(""));
  return values;
}

// Both pages go through the same extraction, so the plain page supplies the expected values and no
// list has to be kept here.
void expect_same_contacts(const std::string& page, const std::string& plain_page) {
  const PageContacts found = extract_from_html(page, "https://acme.example/");
  const PageContacts expected = extract_from_html(plain_page, "https://acme.example/");
  // Without this check two empty results would count as equal, and the comparison would pass
  // without showing anything.
  EXPECT_FALSE(expected.emails.empty());
  EXPECT_EQ(found.emails, expected.emails);
  EXPECT_EQ(found.phones, expected.phones);
  EXPECT_EQ(found.social_links, expected.social_links);
}

// Holds an address, a phone number and a social link, one for each list, and a relative link that
// is not social.
const std::string CONTACTS =
    "<p>Write to info@acme.example or call +44 20 7946 0958</p>"
    "<a href='https://www.facebook.com/acme'>Facebook</a><a href='/contact'>Contact</a>";

// Ordinary pages, however sloppy, are within both bounds and pass through byte for byte.
TEST(BoundHtmlMarkup, LeavesOrdinaryPagesUnchanged) {
  // Most rows repeat a piece 2000 times without nesting it that deep: a new li, td, p or option
  // ends the one before, and tags inside scripts, comments or quoted attribute values are not
  // elements. The last row does nest, 500 deep, and must still be within the bound.
  const std::vector<std::string> pages = {
      read_fixture("contact_page.html"),
      "<ul>" + repeated("<li><a href=/x><font size=2>item", 2000) + "</ul>",
      "<table>" + repeated("<tr><td><b>cell<td><font face=x>cell", 2000) + "</table>",
      repeated("<p><b>unclosed bold in every paragraph", 2000),
      "<svg>" + repeated("<path d='M0 0'/>", 2000) + "</svg>",
      "<script>" + repeated("<div>", 2000) + "</script><!-- " + repeated("<div>", 2000) + " -->",
      "<div title='a > b' data-x=\"<div>\">" + repeated("<select><option>one<option>two</select>", 2000) + "</div>",
      repeated("<div>", 500) + "deep but within" + repeated("</div>", 500),
  };
  // Prints only the start of a failing page, enough to recognise the row.
  for (const std::string& page : pages) EXPECT_EQ(bound_html_markup(page), page) << page.substr(0, 60);
}

TEST(BoundHtmlMarkup, ClosesElementsBeyondTheDepthAtOnceAndDropsTheirEndTags) {
  const std::string page = repeated("<div>", MAX_ELEMENT_DEPTH) + "<a href='/deep'>deep</a><span class=x>text</span>" +
                           repeated("</div>", MAX_ELEMENT_DEPTH) + "<p>after</p>";
  // The elements past the limit stay, but empty, and their text follows as a sibling. Their own
  // end tags go, since the elements are closed already, while the </div> tags still match the open
  // divs and "after" ends up outside them.
  EXPECT_EQ(bound_html_markup(page), repeated("<div>", MAX_ELEMENT_DEPTH) +
                                         "<a href='/deep'></a>deep<span class=x></span>text" +
                                         repeated("</div>", MAX_ELEMENT_DEPTH) + "<p>after</p>");
}

TEST(BoundHtmlMarkup, CutsTagsToTheirFirstAttributes) {
  std::string many, kept;
  for (std::size_t i = 0; i < MAX_ATTRIBUTES_PER_ELEMENT + 50; ++i) {
    const std::string attribute = " data-" + std::to_string(i) + "='v'";
    many += attribute;
    if (i < MAX_ATTRIBUTES_PER_ELEMENT) kept += attribute;
  }
  // The href uses up one of the allowed attributes, so one data attribute fewer fits: cutting kept
  // at its last space removes exactly the last one. An end tag loses all its attributes.
  EXPECT_EQ(bound_html_markup("<a href=/x" + many + ">x</a" + many + ">"),
            "<a href=/x" + kept.substr(0, kept.rfind(' ')) + ">x</a>");
  // Here no other attribute takes a place, so the full number stays, and so does the closing "/>".
  EXPECT_EQ(bound_html_markup("<br" + many + "/>"), "<br" + kept + "/>");
}

TEST(BoundHtmlMarkup, KeepsOnlyTheFirstHtmlAndBodyTagAndDropsATagThePageEndsIn) {
  // The repeated html and body tags vanish with their attributes, while the text around them
  // stays. The last tag has no end, so nothing of it is written.
  EXPECT_EQ(bound_html_markup("<html lang=en><body class=a><p>x<html a1><body b1><p>y<a href='/z"),
            "<html lang=en><body class=a><p>x<p>y");
}

// The page with the pathology must give what the same page gives without it.
TEST(PathologicalPages, GiveTheContactsOfTheSamePageWithoutThePathology) {
  const std::string head = "<!DOCTYPE html><html><body><p>Ahead: sales@acme.example</p>";
  struct Case {
    const char* name;
    std::string page, plain_page;
  };
  std::string attributes;
  for (int i = 0; i < 125000; ++i) attributes += " a" + std::to_string(i);
  // Each plain page has the same kind of markup in a small amount or not at all. In the first row
  // the contacts stand both at the bottom of the nesting and behind its end tags.
  const Case cases[] = {
      {"nested divs", head + repeated("<div>", 199990) + CONTACTS + repeated("</div>", 199990) + CONTACTS,
       head + repeated("<div>", 10) + CONTACTS + repeated("</div>", 10) + CONTACTS},
      {"nested divs never closed", head + repeated("<div>", 199990) + CONTACTS, head + CONTACTS},
      {"unclosed formatting", head + repeated("<b><i>", 100000) + CONTACTS, head + "<b><i>" + CONTACTS},
      {"misnested formatting", head + repeated("<b><div>x</b>", 60000) + CONTACTS, head + "<b><div>x</b>" + CONTACTS},
      {"one anchor with many attributes", head + "<a href='/contact'" + attributes + ">Contact</a>" + CONTACTS,
       head + "<a href='/contact'>Contact</a>" + CONTACTS},
  };
  for (const Case& c : cases) {
    // Names the row in the failure output, as the checks themselves sit in a shared helper.
    SCOPED_TRACE(c.name);
    expect_same_contacts(c.page, c.plain_page);
  }
}

TEST(PathologicalPages, KeepTheLinksAndTextBeyondTheDepth) {
  const std::string page = repeated("<div>", 199990) + CONTACTS + repeated("</div>", 199990) + "<a href='/after'>x</a>";
  HtmlDocument document(page);
  // "/after" comes behind all the end tags and shows that dropping the surplus ones doesn't lose
  // the rest of the page.
  EXPECT_EQ(hrefs(document), (std::vector<std::string>{"https://www.facebook.com/acme", "/contact", "/after"}));
  EXPECT_EQ(document.visible_text(), "Write to info@acme.example or call +44 20 7946 0958 Facebook Contact x");
}

}  // namespace
}  // namespace ft
