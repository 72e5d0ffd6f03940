#include "directory/catalogue.h"

#include <algorithm>
#include <array>

#include "core/errors.h"
#include "core/unicode_text.h"
#include "ferntrace/settings.h"

namespace ft {
namespace {

constexpr std::size_t kProviderCount = 3;  // goodfirms, designrush, sortlist

struct Service {
  const char* key;
  std::array<const char*, kProviderCount> paths;
  std::vector<std::string> aliases;
};

struct Country {
  const char* name;
  std::array<const char*, kProviderCount> slugs;
};

const std::vector<Service>& services() {
  static const std::vector<Service> table{
      {"seo",
       {"seo-agencies", "agency/search-engine-optimization", "seo"},
       {"seo", "seo agency", "seo agencies", "seo company", "seo companies", "search engine optimization"}},
      {"digital_marketing",
       {"directory/marketing-services/top-digital-marketing-companies", "agency/digital-marketing",
        "digital-marketing"},
       {"digital marketing", "digital marketing agency", "digital marketing agencies"}},
      {"web_design",
       {"directory/platforms/top-web-design-companies", "agency/website-design-development", "web-design"},
       {"web design", "website design", "web design agency", "web design agencies"}},
      {"web_development",
       {"companies/web-development-agency", "agency/web-development-companies", "web-development"},
       {"web development", "website development", "web developers"}},
      {"software_development",
       {"directory/languages/top-software-development-companies", "agency/software-development",
        "software-development"},
       {"software development", "software companies", "software developers"}},
      {"mobile_app_development",
       {"directory/platform/app-development", "agency/mobile-app-design-development", "app-development"},
       {"mobile app development", "app development", "app developers"}},
      {"ppc",
       {"directory/marketing-services/top-ppc-companies", "agency/paid-media-pay-per-click", "pay-per-click"},
       {"ppc", "pay per click", "paid search"}},
      {"social_media_marketing",
       {"directory/marketing-services/top-social-media-marketing-companies", "agency/social-media-marketing",
        "social-media"},
       {"social media", "social media marketing", "smm"}},
      {"branding",
       {"directory/marketing-services/top-branding-companies", "agency/logo-branding", "branding"},
       {"branding", "branding agencies", "brand design"}},
      {"advertising",
       {"directory/marketing-services/top-advertising-companies", "agency/advertising-agencies", "advertising"},
       {"advertising", "advertising agencies", "ad agencies"}},
  };
  return table;
}

constexpr std::array<Country, 10> kCountries{{
    {"Global / All Countries", {"", "", ""}},
    {"United States", {"usa", "us", "united-states-us"}},
    {"United Kingdom", {"uk", "uk", "united-kingdom-gb"}},
    {"Canada", {"canada", "ca", "canada-ca"}},
    {"Australia", {"australia", "au", "australia-au"}},
    {"India", {"india", "in", "india-in"}},
    {"United Arab Emirates", {"uae", "ae", "united-arab-emirates-ae"}},
    {"Germany", {"germany", "de", "germany-de"}},
    {"France", {"france", "fr", "france-fr"}},
    {"Pakistan", {"pakistan", "pk", "pakistan-pk"}},
}};

constexpr const char* kProviderMessage = "Select GoodFirms, DesignRush, Sortlist, or Custom URL.";
constexpr const char* kKeywordMessage =
    "This built-in keyword is not supported yet. Try: SEO, digital marketing, web design, web development, "
    "software development, mobile app development, PPC, social media, branding, and advertising.";
constexpr const char* kCountryMessage = "Select a supported country or Global / All Countries.";

// Every run of characters other than a-z and 0-9 (the bytes of non-ASCII letters included)
// becomes one space; the ends are trimmed.
std::string keyword_form(std::string_view keyword) {
  std::string form;
  bool pending_space = false;
  for (char c : unicode_text::lower_case(keyword)) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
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
  return text;
}

std::string_view trim_trailing_slashes(std::string_view text) {
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return text;
}

}  // namespace

const std::vector<DirectoryProvider>& directory_providers() {
  static const std::vector<DirectoryProvider> providers{
      {"goodfirms", "GoodFirms", settings::goodfirms_origin},
      {"designrush", "DesignRush", settings::designrush_origin},
      {"sortlist", "Sortlist", settings::sortlist_origin},
  };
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
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const auto& country : kCountries) list.emplace_back(country.name);
    return list;
  }();
  return names;
}

std::string resolve_service_key(std::string_view keyword) {
  const std::string form = keyword_form(keyword);
  for (const auto& service : services()) {
    if (std::find(service.aliases.begin(), service.aliases.end(), form) != service.aliases.end()) return service.key;
  }
  return {};
}

std::string build_directory_url(std::string_view provider, std::string_view country, std::string_view keyword) {
  const std::string provider_key = unicode_text::lower_case(unicode_text::trim(provider));
  const auto& providers = directory_providers();
  const auto provider_it = std::find_if(providers.begin(), providers.end(),
                                        [&](const DirectoryProvider& p) { return p.key == provider_key; });
  if (provider_it == providers.end()) throw InvalidArgument(kProviderMessage);
  const auto provider_index = static_cast<std::size_t>(provider_it - providers.begin());

  const std::string service_key = resolve_service_key(keyword);
  if (service_key.empty()) throw InvalidArgument(kKeywordMessage);
  const auto service_it = std::find_if(services().begin(), services().end(),
                                       [&](const Service& s) { return service_key == s.key; });

  const auto country_it =
      std::find_if(kCountries.begin(), kCountries.end(), [&](const Country& c) { return country == c.name; });
  if (country_it == kCountries.end()) throw InvalidArgument(kCountryMessage);

  std::vector<std::string_view> parts{provider_it->origin, trim_slashes(service_it->paths[provider_index])};
  const std::string_view country_slug = trim_slashes(country_it->slugs[provider_index]);
  if (!country_slug.empty()) parts.push_back(country_slug);

  std::string url;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) url += '/';
    url += trim_trailing_slashes(parts[i]);
  }
  return url;
}

}  // namespace ft
