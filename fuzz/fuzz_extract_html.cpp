// extract_from_html over an arbitrary page and base address (the first line): it never throws, and
// each list is valid UTF-8 text, sorted by code point and free of repeats, as its callers store it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/utf8.h"
#include "fuzz_check.h"
#include "input_lines.h"
#include "web/html_contacts.h"

namespace {

void check_list(const std::vector<std::string>& values) {
  for (const std::string& value : values) {
    FT_FUZZ_CHECK(!value.empty(), "no empty value is reported");
    FT_FUZZ_CHECK(ft::is_valid_utf8(value), "every value is valid UTF-8");
  }
  // Byte order of UTF-8 is code point order; strictly ascending means no repeats.
  FT_FUZZ_CHECK(std::adjacent_find(values.begin(), values.end(), std::greater_equal<>()) == values.end(),
                "each list is sorted and free of repeats");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view html(reinterpret_cast<const char*>(data), size);
  const std::string_view base_url = ft::fuzz::take_line(html);

  const ft::PageContacts contacts = ft::extract_from_html(html, base_url);
  check_list(contacts.emails);
  check_list(contacts.phones);
  check_list(contacts.social_links);
  for (const std::string& email : contacts.emails) {
    FT_FUZZ_CHECK(email.size() <= ft::MAX_EMAIL_LENGTH, "an address fits the length limit");
    FT_FUZZ_CHECK(email.find('@') != std::string::npos, "an address has an @");
  }
  for (const std::string& link : contacts.social_links) {
    FT_FUZZ_CHECK(ft::_is_social_url(link), "a social link points to a social network");
  }
  return 0;
}
