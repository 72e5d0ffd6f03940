/*
 * Percent-decodes text and repairs the resulting bytes, so the returned string is valid UTF-8.
 */
#include "web/percent_decoding.h"

#include "core/percent_decoding.h"
#include "web/utf8.h"

namespace ft {

std::string percent_decode(std::string_view text) {
  if (text.find('%') == std::string_view::npos) return repair_utf8(text);
  return repair_utf8(percent_decode_bytes(text));
}

}  // namespace ft
