/*
 * Turns one HTML page into sorted lists of contacts. Candidates come from patterns run over the
 * decoded markup or the visible text, and from link and data attributes of the parsed document. An
 * e-mail or phone candidate passes through a cleaner that returns an empty string to reject it;
 * what is left goes into a set, which removes duplicates and gives the order. Social links are
 * first resolved against the repaired base address and cut to their canonical form.
 */
#include "web/html_contacts.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <set>

#include "core/pattern.h"
#include "core/percent_encoding.h"
#include "core/phone_brackets.h"
#include "core/text.h"
#include "core/unicode_text.h"
#include "core/url_parts.h"
#include "core/utf8.h"
#include "web/html_document.h"
#include "web/html_entities.h"

namespace ft {

namespace {

const Pattern& email_pattern() {
  static const Pattern pattern(EMAIL_RE, true);
  return pattern;
}

const Pattern& phone_pattern() {
  static const Pattern pattern(PHONE_RE);
  return pattern;
}

const Pattern& obfuscated_email_pattern() {
  static const Pattern pattern(OBFUSCATED_EMAIL_RE, true);
  return pattern;
}

const Pattern& dot_separator_pattern() {
  static const Pattern pattern(DOT_SEPARATOR_RE, true);
  return pattern;
}

// Calls visit(code_point, offset) for each character; the text is valid UTF-8 here.
template <typename Visit>
void for_each_code_point(std::string_view text, Visit visit) {
  for (std::size_t offset = 0; offset < text.size();) {
    const std::size_t start = offset;
    visit(next_code_point(text, offset), start);
  }
}

std::string_view trim_ascii(std::string_view text, std::string_view characters) {
  const std::size_t first = text.find_first_not_of(characters);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

// The prefix is lower-case ASCII.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char p, char c) {
           return p == ((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
         });
}

std::string_view before_query(std::string_view text) { return text.substr(0, text.find('?')); }

void add_found(std::set<std::string>& found, std::string value) {
  if (!value.empty()) found.insert(std::move(value));
}

// Strings compare by unsigned bytes, which for UTF-8 is also code point order, so the set's own
// order needs no further sort.
std::vector<std::string> sorted(std::set<std::string>&& found) {
  return {std::make_move_iterator(found.begin()), std::make_move_iterator(found.end())};
}

// The social-network link an anchor points to, or "" when it points elsewhere. A link the URL
// parser cannot read is skipped instead of abandoning every other contact of the site.
std::string social_link_of(std::string_view base_url, std::string_view href) {
  try {
    std::string link = _canonical_link(resolve_reference(base_url, href));
    return _is_social_url(link) ? link : std::string();
  } catch (const UrlError&) {
    return {};
  }
}

// Whether the link can name a host of its own: only with "//" (tabs and line breaks, which URL
// parsing drops, ignored). A link without one stays on the base's host or has none.
bool may_name_a_host(std::string_view href) {
  std::string compact;
  compact.reserve(href.size());
  for (char c : href) {
    if (c != '\t' && c != '\r' && c != '\n') compact.push_back(c);
  }
  return compact.find("//") != std::string::npos;
}

}  // namespace

std::string _clean_email(std::string_view value) {
  const std::string decoded = percent_decode(decode_html_references(value));
  const std::string_view trimmed = trim_ascii(unicode_text::trim(decoded), "<>()[]{}.,;:'\"");
  std::string email = unicode_text::lower_case(trimmed);
  if (email.size() > MAX_EMAIL_LENGTH || !email_pattern().matches_whole(email)) return {};
  for (std::string_view suffix : IGNORED_EMAIL_SUFFIXES) {
    if (email.ends_with(suffix)) return {};
  }
  return email;
}

std::string _clean_phone(std::string_view value) {
  const std::string cleaned = clean_text(decode_html_references(percent_decode(value)));
  const std::string_view phone = trim_ascii(cleaned, ".,;:- ");
  std::size_t digit_count = 0;
  std::set<char32_t> distinct_digits;
  bool has_separator = false;
  for_each_code_point(phone, [&](char32_t c, std::size_t) {
    if (u_isdigit(static_cast<UChar32>(c))) {
      ++digit_count;
      distinct_digits.insert(c);
    } else if (c == '(' || c == ')' || c == '.' || c == '-' || is_unicode_whitespace(c)) {
      has_separator = true;
    }
  });
  // Three different digits are required, so "555-5555" fails with 7 digits of one kind, while "+1
  // 555 010 0199" passes with 11 digits of four kinds.
  if (digit_count < 7 || digit_count > 15 || distinct_digits.size() < 3) return {};
  // A long bare digit run is more likely an order number or a timestamp than a phone.
  if (digit_count > 11 && !phone.starts_with('+') && !has_separator) return {};
  return std::string(phone);
}

// With "2a4b6a48" the mask is 0x2a, and 0x4b, 0x6a and 0x48 turn into "a@b". One non-hex character
// rejects the whole value. Results of 0x80 and above are written as code points, so the output
// stays valid UTF-8.
std::string _decode_cloudflare_email(std::string_view value) {
  if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return hex_digit_value(c) >= 0; }))
    return {};
  // In a value of odd length the last digit stands alone as a byte: "2a4" gives 0x04 ^ 0x2a, which
  // is ".".
  auto byte_at = [&](std::size_t i) {
    return i + 1 < value.size() ? hex_digit_value(value[i]) * 16 + hex_digit_value(value[i + 1])
                                : hex_digit_value(value[i]);
  };
  const int mask = byte_at(0);
  std::string address;
  for (std::size_t i = 2; i < value.size(); i += 2) {
    append_utf8(address, static_cast<char32_t>(byte_at(i) ^ mask));
  }
  return address;
}

bool _is_social_url(std::string_view url) {
  std::string host;
  try {
    host = split_authority(split_url(url).authority).host;
  } catch (const UrlError&) {
    return false;
  }
  std::string_view name = host;
  if (name.starts_with("www.")) name.remove_prefix(4);
  // The character before the suffix must be a dot: "m.x.com" counts as a sub-domain of "x.com",
  // but "notx.com" does not.
  return std::any_of(SOCIAL_DOMAINS.begin(), SOCIAL_DOMAINS.end(), [&](std::string_view domain) {
    return name == domain ||
           (name.size() > domain.size() && name.ends_with(domain) && name[name.size() - domain.size() - 1] == '.');
  });
}

// Links that differ in their query or fragment alone become equal here, which lets the link sets
// of this page and of the crawl spot duplicates: "/contact?a=1#top" and "/contact" end up the
// same.
std::string _canonical_link(std::string_view url) {
  UrlParts parts = split_url(url);
  parts.params.clear();
  parts.query.clear();
  parts.fragment.clear();
  parts.has_params = parts.has_query = parts.has_fragment = false;
  if (parts.path.empty()) parts.path.push_back('/');
  return join_url(parts);
}

PageContacts extract_from_html(std::string_view html, std::string_view base_url) {
  if (html.empty()) return {};
  const std::string page = repair_utf8(html, Utf8Repair::replace_each_part);
  const HtmlDocument document(page);
  const std::string decoded_html = decode_html_references(page);
  const std::string visible_text = clean_text(document.visible_text());

  // These views point into attribute values owned by `document`, so it must outlive the list.
  std::vector<std::string_view> hrefs;
  for (const HtmlElement& anchor : document.elements_by_tag("a")) {
    if (auto href = anchor.attribute("href")) hrefs.push_back(*href);
  }

  std::set<std::string> emails;
  // The whole decoded markup is searched, so addresses in scripts, comments and attributes count
  // too.
  email_pattern().for_each_match(decoded_html,
                                 [&](const Pattern::Groups& match) { add_found(emails, _clean_email(match[0])); });
  // Needed beside the search above: an address with its "@" written as "%40" does not match the
  // pattern until _clean_email has decoded it.
  for (std::string_view href : hrefs) {
    if (starts_with_ignoring_case(href, "mailto:")) add_found(emails, _clean_email(before_query(href.substr(7))));
  }
  for (const HtmlElement& element : document.elements_with_attribute("data-cfemail")) {
    add_found(emails, _clean_email(_decode_cloudflare_email(*element.attribute("data-cfemail"))));
  }
  obfuscated_email_pattern().for_each_match(visible_text, [&](const Pattern::Groups& match) {
    // "example [dot] co [dot] uk" becomes "example.co.uk"; the spaces around the separators go
    // with them.
    const std::string domain = dot_separator_pattern().replace_all(match[2], ".");
    add_found(emails, _clean_email(std::string(match[1]) + "@" + domain));
  });

  std::set<std::string> phones;
  // Visible text alone is searched, so digit runs in scripts and attributes are not taken.
  // PHONE_RE starts at a digit or "+", so in "(020) 7946 0958" the match begins after the opening
  // bracket; the helper therefore gets the surrounding text too.
  phone_pattern().for_each_match(visible_text, [&](const Pattern::Groups& match) {
    add_found(phones, _clean_phone(with_balanced_brackets(visible_text, match[0])));
  });
  for (std::string_view href : hrefs) {
    if (starts_with_ignoring_case(href, "tel:")) add_found(phones, _clean_phone(before_query(href.substr(4))));
  }

  std::set<std::string> social_links;
  // A link may keep parts of the base, and an address from outside may hold bytes that are not UTF-8.
  const std::string base = repair_utf8(base_url, Utf8Repair::replace_each_part);
  // Resolving every link is the dearest step; most links stay on the page's own host.
  const bool base_is_social = _is_social_url(base);
  for (std::string_view href : hrefs) {
    if (base_is_social || may_name_a_host(href)) add_found(social_links, social_link_of(base, href));
  }

  return {sorted(std::move(emails)), sorted(std::move(phones)), sorted(std::move(social_links))};
}

}  // namespace ft
