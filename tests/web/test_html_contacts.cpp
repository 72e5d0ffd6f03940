/*
 * Checks that extract_from_html finds the e-mail addresses, phone numbers and social links of a
 * page: first on small pages in one table, then on a fixture, random bytes, an overlong match and
 * several threads at once. The functions that clean or judge a single address, number or link are
 * then called directly, mostly through tables of input and expected text. Apart from the random
 * bytes, result lists are compared whole and in order, so the order in which expected values are
 * written matters.
 */
#include "web/html_contacts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/url_parts.h"

namespace ft {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Texts = std::vector<std::string>;

// Binary mode hands the page over byte for byte, without line-end translation. A file that can't
// be opened gives an empty string and no error, so a wrong name shows up as a page without
// contacts. The build has to define FT_TEST_DATA_DIR.
std::string read_fixture(const std::string& name) {
  std::ifstream in(std::string(FT_TEST_DATA_DIR) + "/web/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Rows fill these fields by position, so a field added in the middle shifts the rows' values. The
// expected lists are written the way extract_from_html returns them, sorted by byte value and
// without duplicates, whatever the order in the page. Capitals therefore come before small
// letters, as "WWW" does before "de" in SocialLinksWithoutQueryAndFragment.
struct PageCase {
  // Becomes part of the test's name, so googletest needs it to be unique and made of letters,
  // digits or underscores.
  const char* name;
  std::string html;
  // Relative links are resolved against this address. On a social network's own page even an empty
  // href or "photos" therefore counts as a social link, "photos" taking the place of the last path
  // segment.
  const char* base_url;
  Texts emails, phones, social_links;
};

class ExtractFromHtml : public ::testing::TestWithParam<PageCase> {};

// EXPECT rather than ASSERT, so that one run reports every list that differs and not just the
// first.
TEST_P(ExtractFromHtml, FindsThePagesContacts) {
  const PageCase& c = GetParam();
  PageContacts found = extract_from_html(c.html, c.base_url);
  EXPECT_EQ(found.emails, c.emails);
  EXPECT_EQ(found.phones, c.phones);
  EXPECT_EQ(found.social_links, c.social_links);
}

// Reserving the full length first lets the three-megabyte page be built without regrowing the
// buffer.
std::string repeated(const std::string& piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Both overlong addresses are one octet past the limit: 246 letters and the 9 characters of
// "@acme.com" make 255, which the mailto one reaches only after %40 is decoded. In
// PhoneDigitCountsAndSeparators, A falls for having 6 digits, B for repeating a single digit and E
// for 12 digits with neither plus nor separator, while F passes with 11. In
// NeighbouringNumbersRunTogether, 6 and 7 digits join into one number of 13, which passes because
// it has separators. The two huge pages show that a long useless stretch doesn't hide the contacts
// after it.
INSTANTIATE_TEST_SUITE_P(
    Pages, ExtractFromHtml,
    ::testing::Values(
        PageCase{"EmptyPage", "", "https://acme.example/", {}, {}, {}},
        PageCase{"CharacterReferenceInPlaceOfAt",
                 "<p>info&#64;acme.com and sales&commat;acme.com</p>",
                 "",
                 {"info@acme.com", "sales@acme.com"},
                 {},
                 {}},
        PageCase{"SameAddressInTwoCasesIsOneEntry",
                 "<p>Info@Acme.COM</p><p>info@acme.com</p>",
                 "",
                 {"info@acme.com"},
                 {},
                 {}},
        PageCase{"AddressInScriptIsFoundByThePatternSearch",
                 "<script>var e = 'hello@acme.com';</script>",
                 "",
                 {"hello@acme.com"},
                 {},
                 {}},
        PageCase{"AddressesLongerThan254OctetsAreNone",
                 "<p>" + std::string(246, 'a') + "@acme.com</p><a href='mailto:" + std::string(246, 'b') +
                     "%40acme.com'>x</a><p>info@acme.com</p>",
                 "",
                 {"info@acme.com"},
                 {},
                 {}},
        PageCase{"ImageNamesAreNotAddresses", "<img src='logo@2x.png'><link href='icons@3x.webp'>", "", {}, {}, {}},
        // The escaped "@" hides these from the pattern search, so only the link itself can yield them.
        PageCase{"MailtoWithSubjectAndInCapitals",
                 "<a href='mailto:info%40acme.com?subject=Hello%20there'>a</a><a href='MAILTO:Sales%40Acme.com'>b</a>",
                 "",
                 {"info@acme.com", "sales@acme.com"},
                 {},
                 {}},
        PageCase{"MailtoWithTwoAddressesYieldsThemOnlyFromThePatternSearch",
                 "<a href='mailto:a@x.com,b%40y.com'>both</a>",
                 "",
                 {"a@x.com"},
                 {},
                 {}},
        PageCase{"CloudflareProtectedAddresses",
                 "<span data-cfemail='5a33343c351a3b39373f74393537'>[email&#160;protected]</span>"
                 "<a data-cfemail='2172404d44526160424c440f626e6c'></a><i data-cfemail='zz12'></i>",
                 "",
                 {"info@acme.com", "sales@acme.com"},
                 {},
                 {}},
        PageCase{"SpelledOutAddressesInVisibleText",
                 "<p>Write to info [at] acme [dot] com, sales(at)acme(dot)co(dot)uk or jobs at acme dot org.</p>",
                 "",
                 {"info@acme.com", "jobs@acme.org", "sales@acme.co.uk"},
                 {},
                 {}},
        PageCase{"SpelledOutAddressInScriptIsIgnored",
                 "<script>var a = 'ops [at] acme [dot] com';</script>",
                 "",
                 {},
                 {},
                 {}},
        PageCase{
            "PhoneDigitCountsAndSeparators",
            "<p>A: 12-34-56; B: 1111111; C: +123456789012; D: 123 456 789 012; E: 123456789012; F: 12345678901.</p>",
            "",
            {},
            {"+123456789012", "123 456 789 012", "12345678901"},
            {}},
        // Text nodes are joined with spaces, so numbers in neighbouring elements run together.
        PageCase{"NeighbouringNumbersRunTogether",
                 "<ul><li>12-34-56</li><li>1111111</li></ul>",
                 "",
                 {},
                 {"12-34-56 1111111"},
                 {}},
        // The match begins at the first digit; a closing bracket takes back its opening one from just
        // before the match, and one without any is dropped rather than stored half.
        PageCase{"BracketedAreaCodeKeepsItsOpeningBracket",
                 "<p>Call (012) 3456789 or (212) 555-0117 or +1 (646) 555-0199</p>",
                 "",
                 {},
                 {"(012) 3456789", "(212) 555-0117", "+1 (646) 555-0199"},
                 {}},
        PageCase{"LoneClosingBracketIsDropped", "<p>Office: 212) 555-0117</p>", "", {}, {"212 555-0117"}, {}},
        PageCase{"DigitsGluedToLettersAreNotPhones", "<p>Part AB1234567 or 7654321XY</p>", "", {}, {}, {}},
        PageCase{"TelLinkWithEscapedPlus",
                 "<a href='tel:%2B49%2030%201234567?ext=2'>Call</a>",
                 "",
                 {},
                 {"+49 30 1234567"},
                 {}},
        PageCase{"SocialLinksWithoutQueryAndFragment",
                 "<a href='https://www.facebook.com/acme?ref=home#top'>f</a><a href='https://facebook.com/acme'>f</a>"
                 "<a href='https://de.linkedin.com/company/acme;jsessionid=1'>l</a><a "
                 "href='https://notfacebook.com/acme'>n</a>"
                 "<a href='HTTPS://WWW.X.COM/Acme'>x</a><a href='https://youtube.com'>y</a>",
                 "",
                 {},
                 {},
                 {"https://WWW.X.COM/Acme", "https://de.linkedin.com/company/acme", "https://facebook.com/acme",
                  "https://www.facebook.com/acme", "https://youtube.com/"}},
        PageCase{"RelativeLinksOnASocialNetworkPage",
                 "<a href='/acmebakery/about?x=1'>About</a><a href=''>Home</a><a href='photos'>Photos</a><a "
                 "href='https://acme.example/'>Site</a>",
                 "https://www.facebook.com/acmebakery",
                 {},
                 {},
                 {"https://www.facebook.com/acmebakery", "https://www.facebook.com/acmebakery/about",
                  "https://www.facebook.com/photos"}},
        PageCase{"SchemeRelativeLinksAndLinksWrappedAcrossLines",
                 "<a href='//www.instagram.com/acme'>i</a><a href='/&#9;/twitter.com/acme'>t</a>"
                 "<a href='https:&#10;//tiktok.com/@acme'>k</a><a href='/twitter.com/acme'>own page</a>",
                 "https://acme.example/contact",
                 {},
                 {},
                 {"https://tiktok.com/@acme", "https://twitter.com/acme", "https://www.instagram.com/acme"}},
        PageCase{"UnreadableLinkIsSkippedAndTheRestIsKept",
                 "<a href='http://[broken'>x</a><a href='https://twitter.com/acme'>t</a><p>info@acme.com</p>",
                 "https://acme.example/",
                 {"info@acme.com"},
                 {},
                 {"https://twitter.com/acme"}},
        PageCase{"UnclosedTags",
                 "<div><p>Mail <a href='mailto:x@y.com'>x@y.com<div><span>+49 30 1234567",
                 "",
                 {"x@y.com"},
                 {"+49 30 1234567"},
                 {}},
        PageCase{
            "InvalidUtf8",
            std::string("<p>\xFF\xFEinfo@acme.com \xC3 call +49 30 1234567</p><a href='https://x.com/\xE2\x82'>x</a>"),
            "",
            {"info@acme.com"},
            {"+49 30 1234567"},
            {"https://x.com/\xEF\xBF\xBD"}},
        PageCase{"InvalidUtf8InTheBaseAddress",
                 "<a href='#top'>Top</a>",
                 "https://facebook.com/acme\xFF",
                 {},
                 {},
                 {"https://facebook.com/acme\xEF\xBF\xBD"}},
        PageCase{"ThreeMegabytesOfDigitsAndDashesBeforeTheContacts",
                 repeated("1-", 1500000) + " <p>info@acme.com +44 20 7946 0958</p>",
                 "",
                 {"info@acme.com"},
                 {"+44 20 7946 0958"},
                 {}},
        PageCase{"AMillionCharactersOfAnchors",
                 repeated("<a>", 333333) + "<a href='https://x.com/acme'>x</a>",
                 "",
                 {},
                 {},
                 {"https://x.com/acme"}}),
    [](const ::testing::TestParamInfo<PageCase>& page_case) { return std::string(page_case.param.name); });

TEST(ExtractFromHtmlPage, RealisticContactPage) {
  PageContacts found = extract_from_html(read_fixture("contact_page.html"), "https://northwind-bakery.example/contact");
  EXPECT_EQ(found.emails, (Texts{"catering@northwind-bakery.example", "help@northwind-bakery.example",
                                 "orders@northwind-bakery.example", "press@northwind-bakery.example",
                                 "wholesale@northwind-bakery.example"}));
  // "(" sorts before "+", so the bracketed number comes first.
  EXPECT_EQ(found.phones, (Texts{"(020) 7946 0959", "+44 20 7946 0958"}));
  // The Instagram path keeps its final slash: cleaning a link cuts what follows the path, not the
  // path itself.
  EXPECT_EQ(found.social_links,
            (Texts{"https://instagram.com/northwindbakery/", "https://uk.linkedin.com/company/northwind-bakery",
                   "https://www.facebook.com/northwindbakery"}));
}

TEST(ExtractFromHtmlPage, BinaryGarbageAroundAnAddress) {
  // The seed is fixed and the C++ standard defines the sequence of mt19937, so every run sees the
  // same bytes and a failure can be repeated.
  std::mt19937 random(7);
  std::string garbage(200000, '\0');
  // Keeps the low 8 bits of each number, so NUL bytes and invalid UTF-8 can occur as well.
  for (char& byte : garbage) byte = static_cast<char>(random() & 0xFF);
  // The line breaks, tags and spaces keep the random bytes from touching the address and being
  // read as part of it.
  std::string page = garbage + "\n<p> info@acme.com </p>\n" + garbage;
  PageContacts found = extract_from_html(page);
  // Contains and not equality, since the random bytes may happen to spell something else that
  // passes for an address.
  EXPECT_THAT(found.emails, Contains("info@acme.com"));
}

// A reference past the last code point followed by letters that read as hex digits: the letters
// must not run on into the reference, which the parser would then wrap into stray bytes.
TEST(ExtractFromHtmlPage, LinkWithAnOutOfRangeReferenceBeforeHexLettersIsValidUtf8) {
  // The base is a social page, so the relative link resolves to the same host and appears in
  // social_links, where its bytes can be checked. The reference's digits end at 16452404, which is
  // above the last code point, 1114111.
  PageContacts found = extract_from_html("<a href=ail&#16452404d44614f4e>x</a>", "https://facebook.com/page");
  // The literal is split because a hex escape takes in every hex digit after it: in one piece,
  // \xBD would run on into "d44614f4e".
  EXPECT_EQ(found.social_links, Texts{"https://facebook.com/ail\xEF\xBF\xBD"
                                      "d44614f4e"});
}

// Each repetition of the spelled-out domain's group is one backtracking frame: far more than the
// pattern engine's fast path holds. The match comes out, and is too long to be an address.
TEST(ExtractFromHtmlPage, SpelledOutAddressWithAVeryLongDomain) {
  // Spelled out, this stands for "acme.ab.ab..." with 4 + 150000 * 3 = 450004 characters, against
  // a limit of 254 for a whole address.
  std::string domain = "acme";
  for (int i = 0; i < 150000; ++i) domain += " dot ab";
  PageContacts found = extract_from_html("<p>info at " + domain + "</p><p>sales at acme dot com</p>");
  // The second paragraph proves that the search goes on behind the rejected match; giving up
  // inside the long one would lose this address too.
  EXPECT_EQ(found.emails, Texts{"sales@acme.com"});
}

TEST(ExtractFromHtmlPage, SameResultsFromManyThreadsAtOnce) {
  const std::string page = read_fixture("contact_page.html");
  // Computed before a thread starts, as the result that each thread has to reproduce.
  const PageContacts expected = extract_from_html(page, "https://northwind-bakery.example/");
  // Sized here and not resized while the threads run, so references to the elements stay valid.
  // Each thread writes to its own element, which is why no lock is needed.
  std::vector<PageContacts> results(4);
  std::vector<std::thread> threads;
  for (auto& result : results) {
    // As result is itself a reference, the capture leads to the vector's element and remains
    // usable after this loop step ends. The page and the results outlive the threads, which are
    // joined below.
    threads.emplace_back([&] {
      for (int i = 0; i < 20; ++i) result = extract_from_html(page, "https://northwind-bakery.example/");
    });
  }
  // The join has to come before the comparisons: it ends the writes and makes them visible to this
  // thread. What is compared is the outcome of each thread's last round.
  for (auto& thread : threads) thread.join();
  for (const auto& result : results) {
    EXPECT_EQ(result.emails, expected.emails);
    EXPECT_EQ(result.phones, expected.phones);
    EXPECT_EQ(result.social_links, expected.social_links);
  }
}

// One row for a function that turns one text into another. For the address and phone cleaners an
// expected "" means that the input is rejected.
struct CleanCase {
  const char* input;
  const char* expected;
};

// Trimming takes off blanks, brackets, quotes and closing punctuation, and also the no-break and
// the ideographic space that surround the jobs address. What remains has to be a single address:
// two joined by a comma, a host without a dot, or an ending such as .png or .js give "".
TEST(CleanEmail, DecodesTrimsLowersAndValidates) {
  const CleanCase cases[] = {
      {"  <Info@Acme.COM>. ", "info@acme.com"},
      {"info&#64;acme.com", "info@acme.com"},
      {"info%40acme.com", "info@acme.com"},
      {"(\"sales@acme.co.uk\");:", "sales@acme.co.uk"},
      {"\xC2\xA0jobs@acme.org\xE3\x80\x80", "jobs@acme.org"},
      {"logo@2x.png", ""},
      {"bundle@1.2.3.js", ""},
      {"a@b.com,c@d.com", ""},
      {"no-at-sign.com", ""},
      {"user@localhost", ""},
      {"", ""},
  };
  // The input is printed because all rows fail on this same line.
  for (const auto& c : cases) EXPECT_EQ(_clean_email(c.input), c.expected) << c.input;

  // RFC 5321: at most 254 octets, counted after trimming and decoding.
  const std::string longest = std::string(64, 'a') + "@" + std::string(185, 'b') + ".com";
  // 64 + 1 + 185 + 4 = 254. ASSERT ends the test if the sample has another length, since the limit
  // checks that follow would then prove nothing.
  ASSERT_EQ(longest.size(), 254u);
  // 258 octets go in and 254 are left after trimming, the longest length allowed.
  EXPECT_EQ(_clean_email(" <" + longest + "> "), longest);
  // One letter more makes 255.
  EXPECT_EQ(_clean_email("a" + longest), "");
  // 257 octets as written, but 255 once %40 has become one character, so still one too many.
  EXPECT_EQ(_clean_email(std::string(64, 'a') + "%40" + std::string(186, 'b') + ".com"), "");
}

// Digits are counted, not characters: 7 to 15 are accepted, more than two of them must differ, and
// without a plus or a separator 11 is the most. Escapes are decoded, and tabs, line breaks and
// no-break spaces turn into plain spaces; the rest of the number stays as written. The row of \xD9
// pairs holds seven Arabic-Indic digits, which count like ASCII ones.
TEST(CleanPhone, KeepsTheWrittenFormWithinTheDigitRules) {
  const CleanCase cases[] = {
      {"12-34-56", ""},         // 6 digits
      {"1234567", "1234567"},   // 7 digits
      {"1111111", ""},          // one distinct digit
      {"1212121", ""},          // two distinct digits
      {"123456789012345", ""},  // 15 digits, no plus, no separator
      {"+123456789012345", "+123456789012345"},
      {"+1234567890123456", ""},       // 16 digits
      {"12345678901", "12345678901"},  // 11 digits without separators
      {"123456789012", ""},            // 12 digits without separators
      {"123/456789012", ""},           // "/" is not a separator here
      {"123 456 789 012", "123 456 789 012"},
      {"123.456.789.012", "123.456.789.012"},
      {"(012) 3456789", "(012) 3456789"},
      {" -+49\t30\n1234567.; ", "+49 30 1234567"},
      {"%2B49%2030%201234567", "+49 30 1234567"},
      {"+49&nbsp;30&#160;1234567", "+49 30 1234567"},
      {"\xD9\xA0\xD9\xA1\xD9\xA2\xD9\xA3\xD9\xA4\xD9\xA5\xD9\xA6",
       "\xD9\xA0\xD9\xA1\xD9\xA2\xD9\xA3\xD9\xA4\xD9\xA5\xD9\xA6"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(_clean_phone(c.input), c.expected) << c.input;
}

// The first pair is the key and yields no character, so "5a" alone gives "". In "5a333", 0x33 ^
// 0x5a = 0x69 is "i", and the single 3 at the end gives 0x03 ^ 0x5a = 0x59, "Y". A character that
// isn't a hex digit, even a space, voids the whole value: "5a33zz" gives "" and not "i".
TEST(DecodeCloudflareEmail, XorsEachPairWithTheFirst) {
  const CleanCase cases[] = {
      {"5a33343c351a3b39373f74393537", "info@acme.com"},
      {"5A33343C351A3B39373F74393537", "info@acme.com"},
      {"10737176f950683e7475", "caf\xC3\xA9@x.de"},  // codes above 127 are Latin-1 characters
      {"5a333", "iY"},                               // the odd last digit is a byte by itself
      {"5a", ""},
      {"", ""},
      {"5a33zz", ""},
      {"5a 33", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(_decode_cloudflare_email(c.input), c.expected) << c.input;
}

// The host has to equal a listed domain or end in a dot followed by one. Comparing plain endings
// would let notfacebook.com in, and searching anywhere in the host would accept
// facebook.com.evil.example. Letter case, user name and port make no difference.
TEST(IsSocialUrl, MatchesTheDomainsAndTheirSubDomains) {
  EXPECT_TRUE(_is_social_url("https://www.facebook.com/acme"));
  EXPECT_TRUE(_is_social_url("https://facebook.com/"));
  EXPECT_TRUE(_is_social_url("https://de-de.facebook.com/acme"));
  EXPECT_TRUE(_is_social_url("HTTPS://WWW.LINKEDIN.COM/company/acme"));
  EXPECT_TRUE(_is_social_url("https://user@x.com:443/acme"));
  EXPECT_TRUE(_is_social_url("https://m.youtube.com/@acme"));
  EXPECT_TRUE(_is_social_url("https://www.tiktok.com/@acme"));
  EXPECT_TRUE(_is_social_url("https://instagram.com/acme"));
  EXPECT_TRUE(_is_social_url("https://twitter.com/acme"));
  EXPECT_FALSE(_is_social_url("https://notfacebook.com/acme"));
  EXPECT_FALSE(_is_social_url("https://facebook.com.evil.example/acme"));
  EXPECT_FALSE(_is_social_url("https://fb.me/acme"));
  EXPECT_FALSE(_is_social_url("facebook.com/acme"));  // no host without "//"
  EXPECT_FALSE(_is_social_url("/acme"));
  // An address that can't be parsed is just not social here, while _canonical_link throws for the
  // same text.
  EXPECT_FALSE(_is_social_url("http://[broken"));
}

// The scheme is put in small letters but the host is not, so two spellings of one host remain two
// links. The text from the first ";", "?" or "#" on is dropped, and an empty path becomes "/".
TEST(CanonicalLink, KeepsSchemeAuthorityAndPath) {
  const CleanCase cases[] = {
      {"HTTPS://WWW.Facebook.com/Acme?ref=1#top", "https://WWW.Facebook.com/Acme"},
      {"https://user:pw@x.com:8443/a;b?c#d", "https://user:pw@x.com:8443/a"},
      {"https://instagram.com", "https://instagram.com/"},
      {"https://instagram.com?x", "https://instagram.com/"},
  };
  for (const auto& c : cases) EXPECT_EQ(_canonical_link(c.input), c.expected) << c.input;
  // A caller has to handle this exception per link: UnreadableLinkIsSkippedAndTheRestIsKept
  // expects one broken link not to cost the page its other contacts.
  EXPECT_THROW(_canonical_link("http://[broken"), UrlError);
}

}  // namespace
}  // namespace ft
