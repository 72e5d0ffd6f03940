/*
 * Builds the listing address for a built-in directory from its key, a country name and a free-text
 * keyword. The keyword is reduced to a plain form, matched to a service through its aliases, and
 * the service key then selects a path in the directory's row; the country name selects a slug in
 * the same row. The tables are linked only by equal strings, so a key or name must be spelled
 * alike wherever it occurs. An unknown directory, keyword or country raises InvalidArgument with a
 * message listing or describing the choices.
 */
#include "directory/catalogue.h"

#include <algorithm>

#include "core/errors.h"
#include "core/unicode_text.h"
#include "ferntrace/settings.h"

namespace ft {
namespace {

// `key` is what the directory rows file their paths under; `aliases` are the phrases that lead to
// it.
struct Service {
  const char* key;
  std::vector<std::string> aliases;
};

// Keyword aliases are compared with keyword_form, so they are written lower case, single-spaced.
const std::vector<Service>& services() {
  // The order here is the order in which the service keys are reported, and the first service
  // holding an alias wins. A new service also needs a path in each directory row, or building its
  // address fails as an unsupported keyword.
  static const std::vector<Service> table{
      {"seo", {"seo", "seo agency", "seo agencies", "seo company", "seo companies", "search engine optimization"}},
      {"digital_marketing", {"digital marketing", "digital marketing agency", "digital marketing agencies"}},
      {"web_design", {"web design", "website design", "web design agency", "web design agencies"}},
      {"web_development", {"web development", "website development", "web developers"}},
      {"software_development", {"software development", "software companies", "software developers"}},
      {"mobile_app_development", {"mobile app development", "app development", "app developers"}},
      {"ppc", {"ppc", "pay per click", "paid search"}},
      {"social_media_marketing", {"social media", "social media marketing", "smm"}},
      {"branding", {"branding", "branding agencies", "brand design"}},
      {"advertising", {"advertising", "advertising agencies", "ad agencies"}},
  };
  return table;
}

// What a name (service key or country name) is called in one directory's addresses.
struct Slug {
  // Compared exactly, including case and spacing.
  const char* name;
  const char* slug;
};

// One row per built-in directory, in the order the directory tab lists them. Every row names a path for
// every service and a slug for every country (empty for no country restriction).
struct ProviderRow {
  DirectoryProvider provider;
  std::vector<Slug> service_paths;
  std::vector<Slug> country_slugs;
};

const std::vector<ProviderRow>& provider_rows() {
  // Each row gives the directory's key, display name and origin, then its service paths, then its
  // country slugs. Paths carry no origin, which is put in front when the address is built.
  static const std::vector<ProviderRow> rows{
      {{"goodfirms", "GoodFirms", settings::GOODFIRMS_ORIGIN},
       {{"seo", "seo-agencies"},
        {"digital_marketing", "directory/marketing-services/top-digital-marketing-companies"},
        {"web_design", "directory/platforms/top-web-design-companies"},
        {"web_development", "companies/web-development-agency"},
        {"software_development", "directory/languages/top-software-development-companies"},
        {"mobile_app_development", "directory/platform/app-development"},
        {"ppc", "directory/marketing-services/top-ppc-companies"},
        {"social_media_marketing", "directory/marketing-services/top-social-media-marketing-companies"},
        {"branding", "directory/marketing-services/top-branding-companies"},
        {"advertising", "directory/marketing-services/top-advertising-companies"}},
       {{"Global / All Countries", ""},
        {"United States", "usa"},
        {"United Kingdom", "uk"},
        {"Canada", "canada"},
        {"Australia", "australia"},
        {"India", "india"},
        {"United Arab Emirates", "uae"},
        {"Germany", "germany"},
        {"France", "france"},
        {"Pakistan", "pakistan"}}},
      {{"designrush", "DesignRush", settings::DESIGNRUSH_ORIGIN},
       {{"seo", "agency/search-engine-optimization"},
        {"digital_marketing", "agency/digital-marketing"},
        {"web_design", "agency/website-design-development"},
        {"web_development", "agency/web-development-companies"},
        {"software_development", "agency/software-development"},
        {"mobile_app_development", "agency/mobile-app-design-development"},
        {"ppc", "agency/paid-media-pay-per-click"},
        {"social_media_marketing", "agency/social-media-marketing"},
        {"branding", "agency/logo-branding"},
        {"advertising", "agency/advertising-agencies"}},
       {{"Global / All Countries", ""},
        {"United States", "us"},
        {"United Kingdom", "uk"},
        {"Canada", "ca"},
        {"Australia", "au"},
        {"India", "in"},
        {"United Arab Emirates", "ae"},
        {"Germany", "de"},
        {"France", "fr"},
        {"Pakistan", "pk"}}},
      {{"sortlist", "Sortlist", settings::SORTLIST_ORIGIN},
       {{"seo", "seo"},
        {"digital_marketing", "digital-marketing"},
        {"web_design", "web-design"},
        {"web_development", "web-development"},
        {"software_development", "software-development"},
        {"mobile_app_development", "app-development"},
        {"ppc", "pay-per-click"},
        {"social_media_marketing", "social-media"},
        {"branding", "branding"},
        {"advertising", "advertising"}},
       {{"Global / All Countries", ""},
        {"United States", "united-states-us"},
        {"United Kingdom", "united-kingdom-gb"},
        {"Canada", "canada-ca"},
        {"Australia", "australia-au"},
        {"India", "india-in"},
        {"United Arab Emirates", "united-arab-emirates-ae"},
        {"Germany", "germany-de"},
        {"France", "france-fr"},
        {"Pakistan", "pakistan-pk"}}},
  };
  return rows;
}

// Names the directories in catalogue order, then the pasted-address choice the tab adds.
std::string provider_message() {
  std::string message = "Select ";
  // Reads "Select GoodFirms, DesignRush, Sortlist, or Custom URL." with the present rows, and
  // picks up a new row without further change.
  for (const auto& row : provider_rows()) message += row.provider.display_name + ", ";
  return message + "or Custom URL.";
}

// The slug filed under a name, or nullptr when the directory has none for it.
const char* find_slug(const std::vector<Slug>& slugs, std::string_view name) {
  const auto found = std::find_if(slugs.begin(), slugs.end(), [&](const Slug& s) { return name == s.name; });
  // nullptr means the name is unknown, while an empty slug is a valid answer meaning no path part;
  // callers must keep the two apart. The pointer leads to a literal, so it stays valid after the
  // call.
  return found == slugs.end() ? nullptr : found->slug;
}

constexpr const char* KEYWORD_MESSAGE =
    "This built-in keyword is not supported yet. Try: SEO, digital marketing, web design, web development, "
    "software development, mobile app development, PPC, social media, branding, and advertising.";
constexpr const char* COUNTRY_MESSAGE = "Select a supported country or Global / All Countries.";

// Every run of characters other than a-z and 0-9 (the bytes of non-ASCII letters included)
// becomes one space; the ends are trimmed.
std::string keyword_form(std::string_view keyword) {
  std::string form;
  bool pending_space = false;
  for (char c : unicode_text::lower_case(keyword)) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      // A space is written only when another kept character follows, which trims the end, and only
      // after a first one, which trims the start. " SEO -- Agency! " becomes "seo agency", and
      // "Café SEO" becomes "caf seo".
      if (pending_space && !form.empty()) form += ' ';
      pending_space = false;
      form += c;
    } else {
      pending_space = true;
    }
  }
  return form;
}

std::string_view trim_slashes(std::string_view text) {
  while (!text.empty() && text.front() == '/') text.remove_prefix(1);
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  // The result is a view of the caller's text, which must outlive it; text made only of slashes
  // becomes empty.
  return text;
}

std::string_view trim_trailing_slashes(std::string_view text) {
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return text;
}

}  // namespace

const std::vector<DirectoryProvider>& directory_providers() {
  // Copied from the rows once, on first call, so the returned reference stays valid and the order
  // matches the table.
  static const std::vector<DirectoryProvider> providers = [] {
    std::vector<DirectoryProvider> list;
    for (const auto& row : provider_rows()) list.push_back(row.provider);
    return list;
  }();
  return providers;
}

const std::vector<std::string>& directory_service_keys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> list;
    for (const auto& service : services()) list.emplace_back(service.key);
    return list;
  }();
  return keys;
}

const std::vector<std::string>& directory_country_names() {
  // These names must equal the ones in the country slugs letter for letter. A name added here
  // alone would be offered as a choice and then refused when the address is built.
  static const std::vector<std::string> names{
      "Global / All Countries", "United States", "United Kingdom", "Canada",   "Australia", "India",
      "United Arab Emirates",   "Germany",       "France",         "Pakistan",
  };
  return names;
}

std::string resolve_service_key(std::string_view keyword) {
  // The service keys themselves resolve too, since the underscore turns into a space: "web_design"
  // becomes "web design", which is an alias. A keyword with no letters a-z or digits gives an
  // empty form, which matches no alias.
  const std::string form = keyword_form(keyword);
  for (const auto& service : services()) {
    if (std::find(service.aliases.begin(), service.aliases.end(), form) != service.aliases.end()) return service.key;
  }
  return {};
}

std::string build_directory_url(std::string_view provider, std::string_view country, std::string_view keyword) {
  // The directory key is forgiving of case and outer white space; the country name below is not.
  const std::string provider_key = unicode_text::lower_case(unicode_text::trim(provider));
  const auto& rows = provider_rows();
  const auto row =
      std::find_if(rows.begin(), rows.end(), [&](const ProviderRow& r) { return r.provider.key == provider_key; });
  // The checks run in the order directory, keyword, country, so with several wrong inputs the
  // first of these decides the message.
  if (row == rows.end()) throw InvalidArgument(provider_message());

  // An unknown keyword gives an empty service key, which no path is filed under, so it ends in the
  // same nullptr as a missing path.
  const char* service_path = find_slug(row->service_paths, resolve_service_key(keyword));
  if (service_path == nullptr) throw InvalidArgument(KEYWORD_MESSAGE);
  const char* country_slug = find_slug(row->country_slugs, country);
  if (country_slug == nullptr) throw InvalidArgument(COUNTRY_MESSAGE);

  std::vector<std::string_view> parts{row->provider.origin, trim_slashes(service_path)};
  // Skipping the empty slug of "Global / All Countries" keeps a trailing slash off the address.
  if (const std::string_view slug = trim_slashes(country_slug); !slug.empty()) parts.push_back(slug);

  std::string url;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) url += '/';
    // Trimming each part before the separator is added leaves exactly one slash between parts,
    // even if the origin ends in one. For "sortlist", "Germany" and "SEO agency" the origin is
    // followed by "/seo/germany-de".
    url += trim_trailing_slashes(parts[i]);
  }
  return url;
}

}  // namespace ft
