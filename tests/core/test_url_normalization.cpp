#include <gtest/gtest.h>

#include <string>

#include "core/url_normalization.h"

namespace ft {
namespace {

struct NormalizeCase {
  std::string input;
  std::string expected;  // empty: the address is rejected
};

void PrintTo(const NormalizeCase& c, std::ostream* out) { *out << '"' << c.input << '"'; }

class NormalizeUrlTest : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeUrlTest, GivesTheCanonicalAddressOrEmptyText) {
  EXPECT_EQ(normalize_url(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    SchemeAndShape, NormalizeUrlTest,
    ::testing::Values(NormalizeCase{"example.com", "https://example.com/"},
                      NormalizeCase{"//example.com/a", "https://example.com/a"},
                      NormalizeCase{"http://example.com", "http://example.com/"},
                      NormalizeCase{"HTTP://EXAMPLE.COM/Path/To?Q=A", "http://example.com/Path/To?Q=A"},
                      NormalizeCase{"hTTpS://Example.Com", "https://example.com/"},
                      NormalizeCase{"  https://example.com/a\n", "https://example.com/a"},
                      NormalizeCase{"https://example.com/a#frag", "https://example.com/a"},
                      NormalizeCase{"https://example.com/a?b=1#f", "https://example.com/a?b=1"},
                      NormalizeCase{"https://example.com/a?", "https://example.com/a"},
                      NormalizeCase{"https://example.com/a;p=1?q", "https://example.com/a;p=1?q"},
                      NormalizeCase{"https://example.com/a;", "https://example.com/a"},
                      NormalizeCase{"https://example.com/a b", "https://example.com/a b"},
                      NormalizeCase{"https://example.com/%41%2f", "https://example.com/%41%2f"},
                      NormalizeCase{"https://example.com?x=1", "https://example.com/?x=1"},
                      // other schemes end up inside the host part and fail there
                      NormalizeCase{"ftp://example.com", ""}, NormalizeCase{"mailto:info@example.com", ""},
                      NormalizeCase{"javascript:alert(1)", ""}, NormalizeCase{"file:///etc/passwd", ""},
                      NormalizeCase{"", ""}, NormalizeCase{" \t ", ""}, NormalizeCase{"\"().\"", ""},
                      NormalizeCase{"https://", ""}, NormalizeCase{"https:///path", ""}));

INSTANTIATE_TEST_SUITE_P(
    Punctuation, NormalizeUrlTest,
    ::testing::Values(NormalizeCase{"(\"https://example.com/a\"),", "https://example.com/a"},
                      NormalizeCase{"'example.com'.", "https://example.com/"},
                      NormalizeCase{"<https://example.com/x>;", "https://example.com/x"},
                      NormalizeCase{"{[example.com]}", "https://example.com/"},
                      // a space uncovered by the trimming goes at the end and stays next to the host
                      NormalizeCase{"https://example.com/path .", "https://example.com/path"},
                      NormalizeCase{"example.com/a. . .", "https://example.com/a"},
                      NormalizeCase{"\" example.com\"", ""}, NormalizeCase{"( .", ""},
                      // what a dropped fragment, empty query or empty parameters uncover is trimmed too
                      NormalizeCase{"https://example.com/a #top", "https://example.com/a"},
                      NormalizeCase{"https://example.com/a.?", "https://example.com/a"},
                      NormalizeCase{"https://example.com/a?.#f", "https://example.com/a"},
                      NormalizeCase{"https://example.com/a.;?", "https://example.com/a"},
                      NormalizeCase{std::string("hte.COM:443/a/..\x01\0\0\0\0\0\0\x1e.", 25),
                                    std::string("https://hte.com:443/a/..\x01\0\0\0\0\0\0", 31)}));

INSTANTIATE_TEST_SUITE_P(UserInformation, NormalizeUrlTest,
                         ::testing::Values(NormalizeCase{"info@example.com", ""},
                                           NormalizeCase{"https://user:pass@example.com", ""},
                                           NormalizeCase{"https://user@example.com", ""},
                                           NormalizeCase{"https://:pass@example.com", ""},
                                           NormalizeCase{"https://@example.com/x", "https://example.com/x"},
                                           NormalizeCase{"https://:@example.com/x", "https://example.com/x"}));

INSTANTIATE_TEST_SUITE_P(
    Ports, NormalizeUrlTest,
    ::testing::Values(NormalizeCase{"example.com:080", "https://example.com:80/"},
                      NormalizeCase{"https://example.com:443/x", "https://example.com:443/x"},
                      NormalizeCase{"example.com:0/x", "https://example.com/x"},
                      NormalizeCase{"example.com:000", "https://example.com/"},
                      NormalizeCase{"example.com:/x", "https://example.com/x"},
                      NormalizeCase{"example.com:65535", "https://example.com:65535/"},
                      NormalizeCase{"example.com:0000000000008080", "https://example.com:8080/"},
                      NormalizeCase{"example.com:65536", ""}, NormalizeCase{"example.com:99999999999999999999", ""},
                      NormalizeCase{"example.com:8a", ""}, NormalizeCase{"example.com:-1", ""},
                      NormalizeCase{"example.com:+80", ""}, NormalizeCase{"example.com:1:2", ""},
                      NormalizeCase{"example.com:\u0661\u0662", ""}));  // Arabic-Indic digits are no port

INSTANTIATE_TEST_SUITE_P(
    HostNames, NormalizeUrlTest,
    ::testing::Values(NormalizeCase{"intranet", ""}, NormalizeCase{"localhost", "https://localhost/"},
                      NormalizeCase{"http://LOCALHOST:8080/x", "http://localhost:8080/x"}, NormalizeCase{"1.2.3", ""},
                      NormalizeCase{"256.1.1.1", ""}, NormalizeCase{"1.2.3.4.5", ""},
                      NormalizeCase{"192.168.0.1", "https://192.168.0.1/"},
                      NormalizeCase{"http://127.0.0.1:8000/a", "http://127.0.0.1:8000/a"},
                      NormalizeCase{"192.168.01.1", ""}, NormalizeCase{"example.123", ""},
                      NormalizeCase{"my_site.com", ""}, NormalizeCase{"-site.com", ""}, NormalizeCase{"site-.com", ""},
                      NormalizeCase{"a-b.example.com", "https://a-b.example.com/"}, NormalizeCase{"exa%41mple.com", ""},
                      NormalizeCase{"https://exa mple.com", ""}, NormalizeCase{"https://example..com", ""},
                      NormalizeCase{std::string(63, 'a') + ".com", "https://" + std::string(63, 'a') + ".com/"},
                      NormalizeCase{std::string(64, 'a') + ".com", ""},
                      NormalizeCase{"example." + std::string(64, 'c'), ""},
                      NormalizeCase{"xn--mnchen-3ya.de", "https://xn--mnchen-3ya.de/"},
                      // one trailing dot stays before a path and is trimmed at the end; two are rejected
                      NormalizeCase{"https://example.com./path", "https://example.com./path"},
                      NormalizeCase{"example.com.", "https://example.com/"},
                      NormalizeCase{"https://example.com../path", ""}));

INSTANTIATE_TEST_SUITE_P(
    InternationalHosts, NormalizeUrlTest,
    ::testing::Values(NormalizeCase{"stra\u00DFe.de", "https://strasse.de/"},
                      NormalizeCase{"m\u00FCnchen.de", "https://xn--mnchen-3ya.de/"},
                      NormalizeCase{"M\u00DCNCHEN.DE/Stadt", "https://xn--mnchen-3ya.de/Stadt"},
                      NormalizeCase{"b\u00FCcher\u3002de", "https://xn--bcher-kva.de/"},
                      NormalizeCase{"b\u00FCcher\uFF0Ede", "https://xn--bcher-kva.de/"},
                      NormalizeCase{"b\u00FCcher\uFF61de", "https://xn--bcher-kva.de/"},
                      NormalizeCase{"https://b\u00FCcher.de./x", "https://xn--bcher-kva.de./x"},
                      NormalizeCase{"\u4F8B\u3048.jp", "https://xn--r8jz45g.jp/"},
                      // full-width letters fold to ASCII; a zero-width space inside a host disappears
                      NormalizeCase{"\uFF25\uFF38\uFF21\uFF2D\uFF30\uFF2C\uFF25.com", "https://example.com/"},
                      NormalizeCase{"exa\u200Bmple.com", "https://example.com/"},
                      NormalizeCase{"https://xn--\u00FC.de", ""},      // ACE prefix on a non-ASCII label
                      NormalizeCase{"https://a..b\u00FCcher.de", ""},  // empty label
                      NormalizeCase{"https://b\u00FCcher.de../x", ""},
                      NormalizeCase{std::string("https://") + std::string(60, 'a') + "\u00FC.de",
                                    ""},                                            // too long as ACE
                      NormalizeCase{"https://\u00FC", ""},                          // one label only
                      NormalizeCase{"https://ex\u2100mple.com", ""},                // NFKC smuggles in a "/"
                      NormalizeCase{std::string("https://\u00FC\0x.com", 16), ""},  // a NUL inside a label
                      NormalizeCase{"https://bad\xFFhost.com", ""},                 // not UTF-8: replacement character
                      NormalizeCase{"https://example.com/\xFF", "https://example.com/\uFFFD"}));

INSTANTIATE_TEST_SUITE_P(
    BracketedHosts, NormalizeUrlTest,
    ::testing::Values(NormalizeCase{"https://[::1]:8080/x", "https://[::1]:8080/x"},
                      NormalizeCase{"http://[2001:DB8::1]/", "http://[2001:db8::1]/"},
                      // without a scheme the opening bracket is trimmed as punctuation
                      NormalizeCase{"[::1]:8443/a", ""},
                      NormalizeCase{"https://[::ffff:10.0.0.1]/", "https://[::ffff:10.0.0.1]/"},
                      // the bracket that closes a host at the end of the text survives the trimming
                      NormalizeCase{"http://[::1]", "http://[::1]/"}, NormalizeCase{"(http://[::1]).", "http://[::1]/"},
                      NormalizeCase{"//[::1]]", "https://[::1]/"}, NormalizeCase{"https://[::1/", ""},
                      NormalizeCase{"https://example.com/a[b]", "https://example.com/a[b"},
                      NormalizeCase{"https://[1.2.3.4]/", ""}, NormalizeCase{"https://[v1.abc]/", ""},
                      NormalizeCase{"https://[fe80::1%25eth0]/", ""}, NormalizeCase{"https://ex]ample.com/", ""},
                      NormalizeCase{"https://[::1]x/", ""}));

TEST(NormalizeUrl, IsStableOnItsOwnOutput) {
  for (const char* input : {"Example.com:080/A b?x#y", "b\u00FCcher\u3002de", "https://[::1]:8080/x",
                            "https://example.com./path", "//LOCALHOST"}) {
    const std::string once = normalize_url(input);
    ASSERT_FALSE(once.empty()) << input;
    EXPECT_EQ(normalize_url(once), once) << input;
  }
}

}  // namespace
}  // namespace ft
