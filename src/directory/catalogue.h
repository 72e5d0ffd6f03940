#pragma once
// The built-in directories, their service and country slugs, and the results-page address builder.
#include <string>
#include <string_view>
#include <vector>

namespace ft {

struct DirectoryProvider {
  std::string key;           // "goodfirms", "designrush", "sortlist"
  std::string display_name;  // "GoodFirms", "DesignRush", "Sortlist", as the directory tab lists it
  std::string origin;        // https origin, no path
};

// In catalogue order, the order the directory tab lists them.
const std::vector<DirectoryProvider>& directory_providers();

// The service keys in catalogue order (seo, digital_marketing, ...).
const std::vector<std::string>& directory_service_keys();

// The country names in catalogue order; the first stands for no country restriction.
const std::vector<std::string>& directory_country_names();

// The service key a keyword selects, or empty text when none does. Never fails.
std::string resolve_service_key(std::string_view keyword);

// The results-page address of a built-in directory. Throws InvalidArgument with the operator's
// message when the provider, keyword or country is not supported (checked in that order).
std::string build_directory_url(std::string_view provider, std::string_view country, std::string_view keyword);

}  // namespace ft
