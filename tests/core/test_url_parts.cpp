#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/url_parts.h"

namespace ft {
namespace {

TEST(SplitUrl, SplitsEveryPart) {
  const UrlParts parts = split_url("HTTP://User:Pw@Host.com:80/p/a;x=1?q=1&r#frag");
  EXPECT_EQ(parts.scheme, "http");
  EXPECT_EQ(parts.authority, "User:Pw@Host.com:80");
  EXPECT_EQ(parts.path, "/p/a");
  EXPECT_EQ(parts.params, "x=1");
  EXPECT_EQ(parts.query, "q=1&r");
  EXPECT_EQ(parts.fragment, "frag");
  EXPECT_TRUE(parts.has_authority && parts.has_params && parts.has_query && parts.has_fragment);
}

TEST(SplitUrl, LenientForms) {
  UrlParts parts = split_url("//host.com");  // a network location without a scheme
  EXPECT_EQ(parts.scheme, "");
  EXPECT_EQ(parts.authority, "host.com");
  EXPECT_EQ(parts.path, "");

  parts = split_url("mailto:info@example.com");  // a scheme without a network location
  EXPECT_EQ(parts.scheme, "mailto");
  EXPECT_FALSE(parts.has_authority);
  EXPECT_EQ(parts.path, "info@example.com");

  parts = split_url("1http://x");  // a scheme begins with a letter; otherwise it is all path
  EXPECT_EQ(parts.scheme, "");
  EXPECT_EQ(parts.path, "1http://x");

  parts = split_url("/a;b/c");  // parameters belong to the last segment only
  EXPECT_EQ(parts.path, "/a;b/c");
  EXPECT_FALSE(parts.has_params);

  parts = split_url("http://h/p?#");  // an empty query and fragment are present but empty
  EXPECT_TRUE(parts.has_query && parts.has_fragment);
  EXPECT_EQ(parts.query, "");
  parts = split_url("http://h/p#a?b");  // "#" ends everything before it
  EXPECT_FALSE(parts.has_query);
  EXPECT_EQ(parts.fragment, "a?b");

  // leading spaces and controls go, tabs and line breaks anywhere go, other spaces stay
  parts = split_url(" \x01http://h/a\n b\t?q");
  EXPECT_EQ(parts.scheme, "http");
  EXPECT_EQ(parts.path, "/a b");
  EXPECT_EQ(parts.query, "q");
}

TEST(SplitUrl, BracketedHostsAndNfkc) {
  for (const char* valid : {"http://[::1]:8080/", "http://[v7.abc]/", "http://[fe80::1%25eth0]/",
                            "http://[::ffff:1.2.3.4]/", "http://b\u00FCcher.de/", "/path/[with]/brackets"}) {
    EXPECT_NO_THROW(split_url(valid)) << valid;
  }
  const std::vector<std::string> invalid = {
      "http://[::1/",
      "http://::1]/",
      "http://[1.2.3.4]/",
      "http://[zz]/",
      "http://a[::1]/",
      "http://[::1]x/",
      "http://[v.x]/",
      "http://[vz.x]/",
      "//[::1",
      "http://ex\u2100mple.com/",  // U+2100 becomes "a/c"
      "http://a\uFF20b.com/",      // full-width "@"
      "http://h\uFF1A80/",         // full-width ":"
  };
  for (const std::string& url : invalid) {
    EXPECT_THROW(split_url(url), UrlError) << url;
  }
}

TEST(JoinUrl, RoundTripsWhatWasSplit) {
  for (const char* url :
       {"http://a/b/c/d;p?q#f", "https://h.com", "//h.com/x", "mailto:a@b.c", "rel/path;x", "http://h/p?",
        "http://h/p#", "http://h/p;", "file:///etc/hosts", "http:///x", "?q", "#only"}) {
    EXPECT_EQ(join_url(split_url(url)), url);
  }
  UrlParts parts;
  parts.scheme = "https";
  parts.authority = "h.com";
  parts.path = "x";
  EXPECT_EQ(join_url(parts), "https://h.com/x");
  parts.authority.clear();
  parts.path = "//x";
  EXPECT_EQ(join_url(parts), "https:////x");  // the path must not read as a network location
}

TEST(SplitAuthority, UserPasswordHostAndPort) {
  AuthorityParts authority = split_authority("user:pw@Host.COM:8080");
  EXPECT_EQ(authority.username, "user");
  EXPECT_EQ(authority.password, "pw");
  EXPECT_EQ(authority.host, "host.com");
  EXPECT_EQ(authority.port, "8080");
  EXPECT_TRUE(authority.has_userinfo && authority.has_password && authority.has_port);

  authority = split_authority("a@b:c:d@h.com");  // the last "@" ends the user information
  EXPECT_EQ(authority.username, "a@b");
  EXPECT_EQ(authority.password, "c:d");
  EXPECT_EQ(authority.host, "h.com");

  authority = split_authority("@h.com:");
  EXPECT_TRUE(authority.has_userinfo);
  EXPECT_FALSE(authority.has_password);
  EXPECT_EQ(authority.username, "");
  EXPECT_TRUE(authority.has_port);
  EXPECT_EQ(authority.port, "");

  authority = split_authority("h.com:1:2");  // the host ends at the first ":"
  EXPECT_EQ(authority.host, "h.com");
  EXPECT_EQ(authority.port, "1:2");

  authority = split_authority("[FE80::1]:443");
  EXPECT_TRUE(authority.bracketed);
  EXPECT_EQ(authority.host, "fe80::1");
  EXPECT_EQ(authority.port, "443");

  authority = split_authority("[fe80::1%25Eth0]");
  EXPECT_EQ(authority.host, "fe80::1%25Eth0");  // the zone keeps its case
  EXPECT_FALSE(authority.has_port);

  EXPECT_EQ(split_authority("M\u00DCNCHEN.De").host, "m\u00FCnchen.de");
  EXPECT_EQ(split_authority("").host, "");
  EXPECT_THROW(split_authority("[::1"), UrlError);
}

struct Resolution {
  std::string reference;
  std::string expected;
};

class Rfc3986Examples : public ::testing::TestWithParam<Resolution> {};

TEST_P(Rfc3986Examples, ResolveAgainstTheStandardBase) {
  EXPECT_EQ(resolve_reference("http://a/b/c/d;p?q", GetParam().reference), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Normal, Rfc3986Examples,
    ::testing::Values(Resolution{"g:h", "g:h"}, Resolution{"g", "http://a/b/c/g"}, Resolution{"./g", "http://a/b/c/g"},
                      Resolution{"g/", "http://a/b/c/g/"}, Resolution{"/g", "http://a/g"},
                      Resolution{"//g", "http://g"}, Resolution{"?y", "http://a/b/c/d;p?y"},
                      Resolution{"g?y", "http://a/b/c/g?y"}, Resolution{"#s", "http://a/b/c/d;p?q#s"},
                      Resolution{"g#s", "http://a/b/c/g#s"}, Resolution{"g?y#s", "http://a/b/c/g?y#s"},
                      Resolution{";x", "http://a/b/c/;x"}, Resolution{"g;x", "http://a/b/c/g;x"},
                      Resolution{"g;x?y#s", "http://a/b/c/g;x?y#s"}, Resolution{"", "http://a/b/c/d;p?q"},
                      Resolution{".", "http://a/b/c/"}, Resolution{"./", "http://a/b/c/"},
                      Resolution{"..", "http://a/b/"}, Resolution{"../", "http://a/b/"},
                      Resolution{"../g", "http://a/b/g"}, Resolution{"../..", "http://a/"},
                      Resolution{"../../", "http://a/"}, Resolution{"../../g", "http://a/g"}));

INSTANTIATE_TEST_SUITE_P(
    Abnormal, Rfc3986Examples,
    ::testing::Values(Resolution{"../../../g", "http://a/g"}, Resolution{"../../../../g", "http://a/g"},
                      Resolution{"/./g", "http://a/g"}, Resolution{"/../g", "http://a/g"},
                      Resolution{"g.", "http://a/b/c/g."}, Resolution{".g", "http://a/b/c/.g"},
                      Resolution{"g..", "http://a/b/c/g.."}, Resolution{"..g", "http://a/b/c/..g"},
                      Resolution{"./../g", "http://a/b/g"}, Resolution{"./g/.", "http://a/b/c/g/"},
                      Resolution{"g/./h", "http://a/b/c/g/h"}, Resolution{"g/../h", "http://a/b/c/h"},
                      Resolution{"g;x=1/./y", "http://a/b/c/g;x=1/y"}, Resolution{"g;x=1/../y", "http://a/b/c/y"},
                      Resolution{"g?y/./x", "http://a/b/c/g?y/./x"}, Resolution{"g?y/../x", "http://a/b/c/g?y/../x"},
                      Resolution{"g#s/./x", "http://a/b/c/g#s/./x"}, Resolution{"g#s/../x", "http://a/b/c/g#s/../x"},
                      // a reference in the base's own scheme reads as relative, as browsers do
                      Resolution{"http:g", "http://a/b/c/g"}));

struct LenientResolution {
  std::string base;
  std::string reference;
  std::string expected;
};

class LenientResolutionTest : public ::testing::TestWithParam<LenientResolution> {};

TEST_P(LenientResolutionTest, ResolvesAsBrowsersDo) {
  EXPECT_EQ(resolve_reference(GetParam().base, GetParam().reference), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, LenientResolutionTest,
                         ::testing::Values(
                             // an empty base leaves the reference alone
                             LenientResolution{"", "contact.html", "contact.html"}, LenientResolution{"", "", ""},
                             // an empty reference is the base without its fragment
                             LenientResolution{"https://x.com/a?b#top", "", "https://x.com/a?b"},
                             // other schemes, and schemes that do not resolve, come back exactly as written
                             LenientResolution{"https://x.com/a", "mailto:info@x.com", "mailto:info@x.com"},
                             LenientResolution{"https://x.com/a", "javascript:void(0)", "javascript:void(0)"},
                             LenientResolution{"https://x.com/a", "tel:+1 555", "tel:+1 555"},
                             LenientResolution{"http://x.com/a", "HTTPS://Y.com/./b", "HTTPS://Y.com/./b"},
                             // same scheme with a network location: dot segments still go
                             LenientResolution{"https://x.com/a", "https://y.com/p/./q/../r", "https://y.com/p/r"},
                             LenientResolution{"https://x.com/a", "//cdn.x.com/s/../i.png", "https://cdn.x.com/i.png"},
                             // an empty network location keeps the base's host
                             LenientResolution{"https://x.com/a/b", "///g", "https://x.com/g"},
                             LenientResolution{"https://x.com/a/b?q#f", "//", "https://x.com/a/b?q"},
                             // a base without a path, and a guessed path at the root of the base
                             LenientResolution{"https://x.com", "contact", "https://x.com/contact"},
                             LenientResolution{"https://x.com/about/team?x=1#y", "/contact-us",
                                               "https://x.com/contact-us"},
                             // the scheme comes out lower-cased; the network location stays as written
                             LenientResolution{"HTTP://X.com/a/b", "c", "http://X.com/a/c"},
                             // line breaks inside an attribute value and leading spaces are ignored
                             LenientResolution{"https://x.com/a/", "  conta\nct.html", "https://x.com/a/contact.html"},
                             // a doubled slash inside a relative path is kept
                             LenientResolution{"https://x.com/a/b", "c//d", "https://x.com/a/c//d"},
                             // a query-only reference keeps the base path
                             LenientResolution{"https://x.com/a/b?old", "?", "https://x.com/a/b?"},
                             // a relative base resolves relative references too
                             LenientResolution{"dir/page.html", "other.html", "dir/other.html"}));

TEST(ResolveReference, UnreadableHostsThrow) {
  EXPECT_THROW(resolve_reference("https://x.com/", "http://[::1/x"), UrlError);
  EXPECT_THROW(resolve_reference("https://x.com/", "//[bad]/"), UrlError);
  EXPECT_THROW(resolve_reference("https://[x.com/", "a"), UrlError);
}

}  // namespace
}  // namespace ft
