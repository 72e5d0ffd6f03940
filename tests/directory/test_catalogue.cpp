#include <gtest/gtest.h>

#include <string>

#include "core/errors.h"
#include "directory/catalogue.h"
#include "ferntrace/settings.h"

namespace ft {
namespace {

const std::string PROVIDER_MESSAGE = "Select GoodFirms, DesignRush, Sortlist, or Custom URL.";
const std::string KEYWORD_MESSAGE =
    "This built-in keyword is not supported yet. Try: SEO, digital marketing, web design, web development, "
    "software development, mobile app development, PPC, social media, branding, and advertising.";
const std::string COUNTRY_MESSAGE = "Select a supported country or Global / All Countries.";

TEST(ResolveServiceKey, KeywordsSelectWholeAliasEntriesOnly) {
  const struct {
    std::string keyword;
    std::string key;
  } cases[] = {
      {"SEO agencies", "seo"},
      {"Search-Engine Optimization!", "seo"},
      {"  seo  ", "seo"},
      {"SMM", "social_media_marketing"},
      {"Pay-per-click", "ppc"},
      {"web developers", "web_development"},
      {"Website   Design", "web_design"},
      {"app development", "mobile_app_development"},
      {"Ad agencies", "advertising"},
      {"brand design", "branding"},
      {"seo services", ""},
      {"seo agencie", ""},
      {"", ""},
      {"!!!", ""},
      {"référencement", ""},
      {"SÉO", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve_service_key(c.keyword), c.key) << c.keyword;
}

TEST(BuildDirectoryUrl, ComposesOriginServiceAndCountry) {
  const std::string goodfirms = settings::GOODFIRMS_ORIGIN;
  const std::string designrush = settings::DESIGNRUSH_ORIGIN;
  const std::string sortlist = settings::SORTLIST_ORIGIN;
  const struct {
    std::string provider, country, keyword, url;
  } cases[] = {
      {"designrush", "United Kingdom", "SEO agencies", designrush + "/agency/search-engine-optimization/uk"},
      {"goodfirms", "Global / All Countries", "PPC", goodfirms + "/directory/marketing-services/top-ppc-companies"},
      {"sortlist", "Germany", "web developers", sortlist + "/web-development/germany-de"},
      {"  GoodFirms ", "United States", "web design", goodfirms + "/directory/platforms/top-web-design-companies/usa"},
      {"goodfirms", "Pakistan", "app developers", goodfirms + "/directory/platform/app-development/pakistan"},
      {"sortlist", "Global / All Countries", "smm", sortlist + "/social-media"},
      {"designrush", "Global / All Countries", "branding", designrush + "/agency/logo-branding"},
      {"sortlist", "United Arab Emirates", "advertising", sortlist + "/advertising/united-arab-emirates-ae"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(build_directory_url(c.provider, c.country, c.keyword), c.url) << c.provider << " " << c.keyword;
  }
}

TEST(BuildDirectoryUrl, RefusesWithTheFirstFailingCheckMessage) {
  const struct {
    std::string provider, country, keyword, message;
  } cases[] = {
      {"custom", "Germany", "seo", PROVIDER_MESSAGE},
      {"", "Germany", "seo", PROVIDER_MESSAGE},
      {"clutch", "nowhere", "", PROVIDER_MESSAGE},
      {"goodfirms", "Germany", "", KEYWORD_MESSAGE},
      {"goodfirms", "Germany", "?!", KEYWORD_MESSAGE},
      {"goodfirms", "Germany", "référencement", KEYWORD_MESSAGE},
      {"goodfirms", "nowhere", "seo services", KEYWORD_MESSAGE},
      {"goodfirms", "united states", "seo", COUNTRY_MESSAGE},
      {"goodfirms", " Germany", "seo", COUNTRY_MESSAGE},
      {"goodfirms", "", "seo", COUNTRY_MESSAGE},
  };
  for (const auto& c : cases) {
    try {
      build_directory_url(c.provider, c.country, c.keyword);
      ADD_FAILURE() << "accepted " << c.provider << " / " << c.country << " / " << c.keyword;
    } catch (const InvalidArgument& error) {
      EXPECT_EQ(error.what(), c.message) << c.provider << " / " << c.country << " / " << c.keyword;
    }
  }
}

// A service key read as a keyword selects that service, so this walks the whole catalogue.
TEST(BuildDirectoryUrl, EveryProviderServiceAndCountryGivesOneCleanAddress) {
  for (const auto& provider : directory_providers()) {
    for (const auto& service : directory_service_keys()) {
      for (const auto& country : directory_country_names()) {
        const std::string url = build_directory_url(provider.key, country, service);
        EXPECT_EQ(url.rfind(provider.origin + "/", 0), 0u) << url;
        EXPECT_NE(url.back(), '/') << url;
        EXPECT_EQ(url.find('?'), std::string::npos) << url;
        EXPECT_EQ(url.find("//", provider.origin.size()), std::string::npos) << url;
      }
    }
  }
}

TEST(DirectoryCatalogue, ListsCountriesAndServicesInOrder) {
  const auto& countries = directory_country_names();
  ASSERT_EQ(countries.size(), 10u);
  EXPECT_EQ(countries.front(), "Global / All Countries");
  EXPECT_EQ(countries.back(), "Pakistan");
  ASSERT_EQ(directory_service_keys().size(), 10u);
  EXPECT_EQ(directory_service_keys().front(), "seo");
  EXPECT_EQ(directory_service_keys().back(), "advertising");
  ASSERT_EQ(directory_providers().size(), 3u);
  EXPECT_EQ(directory_providers()[1].display_name, "DesignRush");
}

}  // namespace
}  // namespace ft
