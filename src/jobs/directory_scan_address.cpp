/*
 * Turns the operator's choice into one start address: pasted text is only trimmed, while a
 * catalogue choice goes to the URL builder, whose exceptions pass through.
 */
#include "jobs/directory_scan_address.h"

#include "core/unicode_text.h"
#include "directory/catalogue.h"

namespace ft {

std::string directory_scan_address(std::string_view provider_key, std::string_view country, std::string_view keyword,
                                   std::string_view pasted_url) {
  if (provider_key == CUSTOM_DIRECTORY_KEY) return std::string(unicode_text::trim(pasted_url));
  return build_directory_url(provider_key, country, keyword);
}

}  // namespace ft
