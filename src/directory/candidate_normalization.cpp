/*
 * Turns one directory page's candidates into rows, dropping generic headings, the directory's own
 * name and repeats. The page address supplies the provider, and from its host comes the brand text
 * that names are checked against. Each candidate's website, else its profile address, else
 * provider and name, forms an identity that both detects repeats and is hashed into the row's
 * source id. Contact details are then read from the card text. Addresses that cannot be split
 * count as empty or as having no host, so one bad address does not stop the page.
 */
#include "directory/candidate_normalization.h"

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <set>

#include "core/pattern.h"
#include "core/text.h"
#include "core/unicode_text.h"
#include "core/url_normalization.h"
#include "core/url_parts.h"
#include "core/utf8.h"
#include "directory/card_fields.h"
#include "directory/form_query.h"

namespace ft {

const char* const GENERIC_LISTING_NAME_RE =
    "^(?:all\\s+.*(?:agenc(?:y|ies)|consultants?|companies|firms)|popular searches|post details|get quotes|"
    "compare|write|get started(?:\\s+for.*)?|about(?:\\s+.*)?|legal\\s*(?:&|and)\\s*compliance|"
    "for agencies(?:\\s+and.*)?|still have questions\\?"
    "?)$";

namespace {

namespace text = unicode_text;
using nlohmann::json;

constexpr std::size_t MAX_FIELD_LENGTH = 250;
constexpr const char* STATUS = "Directory listing extracted";

// The host of an address, lower-cased, without one leading "www."; nothing when it has none.
std::optional<std::string> bare_host(std::string_view address) {
  try {
    const UrlParts parts = split_url(address);
    // Text such as "example.com/a" has no "//", so it counts as having no host.
    if (!parts.has_authority) return std::nullopt;
    std::string host = split_authority(parts.authority).host;
    if (host.empty()) return std::nullopt;
    if (host.rfind("www.", 0) == 0) host.erase(0, 4);
    return host;
  } catch (const UrlError&) {
    return std::nullopt;
  }
}

bool is_tracking_key(const std::string& key) {
  const std::string lowered = text::lower_case(key);
  // The prefix test covers the whole utm_ family, while the other keys must match in full: "ref"
  // is dropped and "referrer" is kept.
  if (lowered.rfind("utm_", 0) == 0) return true;
  return std::any_of(TRACKING_PARAMETERS.begin(), TRACKING_PARAMETERS.end(),
                     [&](const char* name) { return lowered == name; });
}

const Pattern& generic_name_pattern() {
  static const Pattern pattern(GENERIC_LISTING_NAME_RE, true);
  return pattern;
}

// Lets spellings of a name compare equal: "Good Firms" and "good-firms" become "GoodFirms" and
// "goodfirms", and the caller lower-cases the result.
std::string without_separators(std::string_view value) {
  static const Pattern separators("[\\s_-]+");
  std::string kept;
  std::size_t start = 0;
  for (const auto run : separators.find_all(value)) {
    // The pointer difference needs each match to be a view into `value` itself, not into a copy.
    const auto at = static_cast<std::size_t>(run.data() - value.data());
    kept.append(value.substr(start, at - start));
    start = at + run.size();
  }
  kept.append(value.substr(start));
  return kept;
}

// Gives two hex digits per byte, high half first, so a 20-byte SHA-1 digest becomes 40 characters.
std::string sha1_hex(std::string_view value) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(value.data(), value.size(), digest, &length, EVP_sha1(), nullptr);
  static constexpr char HEX[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += HEX[digest[i] >> 4];
    hex += HEX[digest[i] & 0x0F];
  }
  return hex;
}

// UTC now, ISO 8601 with microseconds and +00:00; no fraction at whole seconds.
std::string utc_timestamp() {
  const auto now = std::chrono::system_clock::now();
  // The remainder keeps only the part within the current second; zero padding below then turns 123
  // microseconds into ".000123".
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[40];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
  std::string result = stamp;
  if (micros != 0) {
    char fraction[24];
    std::snprintf(fraction, sizeof fraction, ".%06lld", static_cast<long long>(micros));
    result += fraction;
  }
  return result + "+00:00";
}

// Payload values as text: strings as they are, numbers in decimal, anything else empty.
std::string field_text(const json& object, const char* name) {
  if (!object.is_object()) return {};
  const auto found = object.find(name);
  if (found == object.end()) return {};
  if (found->is_string()) return found->get<std::string>();
  if (found->is_number()) return found->dump();
  return {};
}

// An address field: text as it is; from a list its first text item; from an object its "url" or
// "@id" text member (structured data publishes addresses in all three shapes).
std::string address_text(const json& object, const char* name) {
  if (!object.is_object()) return {};
  const auto found = object.find(name);
  if (found == object.end()) return {};
  if (found->is_string()) return found->get<std::string>();
  if (found->is_array()) {
    for (const auto& item : *found) {
      if (item.is_string()) return item.get<std::string>();
    }
    return {};
  }
  if (found->is_object()) {
    // "url" is preferred, but a "url" that is not text does not stop "@id" from being tried.
    for (const char* member : {"url", "@id"}) {
      const auto inner = found->find(member);
      if (inner != found->end() && inner->is_string()) return inner->get<std::string>();
    }
  }
  return {};
}

std::vector<std::string> text_items(const json& object, const char* name) {
  std::vector<std::string> items;
  if (!object.is_object()) return items;
  const auto found = object.find(name);
  if (found == object.end() || !found->is_array()) return items;
  for (const auto& item : *found) {
    if (item.is_string()) items.push_back(item.get<std::string>());
  }
  return items;
}

// Cuts by characters rather than bytes, so a multi-byte character at the limit stays whole.
std::string cut(std::string_view value) { return first_characters(value, MAX_FIELD_LENGTH); }

std::string page_category(const json& payload, std::string_view keyword) {
  for (const std::string& candidate :
       {std::string(keyword), field_text(payload, "page_heading"), field_text(payload, "page_title")}) {
    if (std::string cleaned = clean_text(candidate); !cleaned.empty()) return cut(cleaned);
  }
  return {};
}

std::string resolved_profile(std::string_view source_url, const std::string& profile) {
  if (profile.empty()) return {};
  try {
    return resolve_reference(source_url, profile);
  } catch (const UrlError&) {
    return {};  // an unreadable profile address is treated as none
  }
}

std::string social_links_of(const json& candidate) {
  std::vector<std::string> links;
  for (const auto& link : text_items(candidate, "social_links")) {
    if (!_is_social(link)) continue;
    std::string cleaned = _clean_business_url(link);
    // Repeats are judged on the cleaned form, so links that differ only in tracking keys or
    // fragment are listed once, in the order first seen.
    if (cleaned.empty() || std::find(links.begin(), links.end(), cleaned) != links.end()) continue;
    links.push_back(std::move(cleaned));
  }
  std::string joined;
  for (const auto& link : links) joined += (joined.empty() ? "" : ", ") + link;
  return joined;
}

}  // namespace

std::string _clean_business_url(std::string_view value) {
  const std::string normalized = normalize_url(value);
  if (normalized.empty()) return {};
  try {
    UrlParts parts = split_url(normalized);
    QueryPairs kept;
    for (auto& pair : parse_form_query(parts.query)) {
      if (!is_tracking_key(pair.first)) kept.push_back(std::move(pair));
    }
    parts.query = encode_form_query(kept);
    // The flag follows the filtered text, so a query that held nothing but tracking keys is marked
    // absent and not merely empty.
    parts.has_query = !parts.query.empty();
    parts.fragment.clear();
    parts.has_fragment = false;
    return join_url(parts);
  } catch (const UrlError&) {
    return {};
  }
}

bool _is_social(std::string_view value) {
  const auto host = bare_host(value);
  if (!host) return false;
  return std::any_of(SOCIAL_HOSTS.begin(), SOCIAL_HOSTS.end(), [&](const char* social) {
    const std::string_view domain = social;
    // The character before the suffix must be a dot. "m.facebook.com" passes, but "netflix.com",
    // which also ends with "x.com", has an "i" there and fails.
    return *host == domain || (host->size() > domain.size() && host->ends_with(domain) &&
                               (*host)[host->size() - domain.size() - 1] == '.');
  });
}

std::vector<DirectoryRow> normalize_directory_candidates(const json& payload, std::string_view source_url,
                                                         std::size_t max_results, std::string_view keyword) {
  std::vector<DirectoryRow> rows;
  if (max_results == 0) return rows;
  const std::string provider = bare_host(source_url).value_or("directory");
  const std::string category = page_category(payload, keyword);
  // Only the part before the first dot counts: "goodfirms.co" gives "goodfirms", which a listing
  // called "Good Firms" would equal.
  const std::string brand = text::lower_case(without_separators(provider.substr(0, provider.find('.'))));

  std::set<std::string> identities;
  // Must outlive the loop, since `results` is a reference either to this empty array or into the
  // payload, without a copy.
  const json no_results = json::array();
  const json& results = payload.is_object() && payload.contains("results") && payload["results"].is_array()
                            ? payload["results"]
                            : no_results;
  for (const json& candidate : results) {
    const std::string name = cut(clean_text(field_text(candidate, "name")));
    std::string website = _clean_business_url(address_text(candidate, "website"));
    std::string profile = resolved_profile(source_url, address_text(candidate, "profile_url"));
    // A website on the directory's own host is treated as the listing's profile page and replaces
    // the profile found before. The clear() is needed because a moved-from string has an
    // unspecified value.
    if (!website.empty() && bare_host(website) == provider) {
      profile = std::move(website);
      website.clear();
    }

    // Lower-casing makes addresses that differ only in case one identity. Changing this text or
    // its order of preference also changes the source ids of the rows.
    const std::string identity = text::lower_case(!website.empty()   ? website
                                                  : !profile.empty() ? profile
                                                                     : provider + ":" + name);
    if (name.empty() || generic_name_pattern().matches_whole(name) ||
        text::lower_case(without_separators(name)) == brand || identities.count(identity) > 0) {
      continue;
    }
    // Recorded only after the checks pass, so a "Get quotes" link does not block a later candidate
    // that has the same address and a real name.
    identities.insert(identity);

    const CardFields fields = _extract_card_fields(field_text(candidate, "card_text"), name);
    DirectoryRow row;
    row.provider = provider;
    row.source_id = sha1_hex(identity);
    row.name = name;
    row.category = category;
    row.address = fields.address;
    row.phone = fields.phones;
    row.website = website;
    row.email = fields.emails;
    row.social_links = social_links_of(candidate);
    row.source_url = profile.empty() ? std::string(source_url) : profile;
    // Holds the category, so with no usable keyword argument it carries the page heading or title.
    row.keyword = category;
    row.location = std::string(source_url);
    row.status = STATUS;
    row.attribution = "Source: " + provider;
    row.extracted_at = utc_timestamp();
    rows.push_back(std::move(row));
    // Counts accepted rows, not candidates examined. A limit of zero has to be handled at the top,
    // because this test comes after a row is added.
    if (rows.size() >= max_results) break;
  }
  return rows;
}

}  // namespace ft
