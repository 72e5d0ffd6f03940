#pragma once
// The contacts one HTML page shows: e-mail addresses, phone numbers and social-network links,
// with the cleaning rules the site crawl shares.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace ft {

// Matched case-insensitively.
inline constexpr std::string_view EMAIL_RE = R"([A-Z0-9._%+-]+@[A-Z0-9.-]+\.[A-Z]{2,})";

// A digit run with separators, not glued to a letter or digit on either side.
inline constexpr std::string_view PHONE_RE = R"((?<!\w)(?:\+?\d[\d\s()./-]{5,}\d)(?!\w))";

// "name [at] example [dot] com" and its variants, case-insensitively; group 1 is the local part,
// group 2 the spelled-out domain.
inline constexpr std::string_view OBFUSCATED_EMAIL_RE =
    R"(\b([A-Z0-9._%+-]+)\s*(?:\[at\]|\(at\)|\sat\s)\s*([A-Z0-9-]+(?:\s*(?:\[dot\]|\(dot\)|\sdot\s)\s*[A-Z0-9-]+)+)\b)";

// The dot of a spelled-out domain, case-insensitively.
inline constexpr std::string_view DOT_SEPARATOR_RE = R"(\s*(?:\[dot\]|\(dot\)|\sdot\s)\s*)";

inline constexpr std::array<std::string_view, 7> SOCIAL_DOMAINS = {
    "facebook.com", "instagram.com", "linkedin.com", "twitter.com", "x.com", "youtube.com", "tiktok.com"};

// Things that look like addresses but are file names ("logo@2x.png").
inline constexpr std::array<std::string_view, 8> IGNORED_EMAIL_SUFFIXES = {".png", ".jpg", ".jpeg", ".webp",
                                                                           ".gif", ".svg", ".css",  ".js"};

// RFC 5321 leaves 254 octets for an address (a path of 256 with its angle brackets).
inline constexpr std::size_t MAX_EMAIL_LENGTH = 254;

struct PageContacts {
  std::vector<std::string> emails, phones, social_links;  // each without duplicates, sorted by code point
};

// The contacts of one page; relative links are resolved against base_url (the page's final
// address). Never fails on the page's content: an unreadable link is skipped.
PageContacts extract_from_html(std::string_view html, std::string_view base_url = "");

// The lower-case address, or "" when the value is not an acceptable address (also when it is
// longer than MAX_EMAIL_LENGTH octets).
std::string _clean_email(std::string_view value);

// The phone as written (separators kept, ends trimmed), or "" when it does not look like one.
std::string _clean_phone(std::string_view value);

// The address hidden in a data-cfemail attribute (hex pairs, the first one the XOR mask), or "".
std::string _decode_cloudflare_email(std::string_view value);

// Whether the link's host, without one leading "www.", is one of SOCIAL_DOMAINS or a sub-domain of
// one. A link that cannot be split has no host and is not social.
bool _is_social_url(std::string_view url);

// Scheme, authority and path ("/" when empty), without parameters, query and fragment.
// Throws ft::UrlError when the URL cannot be split.
std::string _canonical_link(std::string_view url);

}  // namespace ft
