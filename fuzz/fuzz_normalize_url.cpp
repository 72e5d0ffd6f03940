// normalize_url over arbitrary text: it never throws, gives valid UTF-8, and its own output is a
// fixed point, so a stored address never changes when it is normalized again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/url_normalization.h"
#include "core/utf8.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string once = ft::normalize_url(input);
  FT_FUZZ_CHECK(ft::is_valid_utf8(once), "the normalized address is valid UTF-8");
  FT_FUZZ_CHECK(ft::normalize_url(once) == once, "normalizing a normalized address changes nothing");
  return 0;
}
