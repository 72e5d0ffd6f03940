/*
 * Encodes code points as UTF-8 and turns arbitrary bytes into valid UTF-8. The repair loop
 * alternates between copying an ASCII run and checking the sequence that follows it: a good
 * sequence is copied unchanged, a bad one becomes a single replacement character. The check
 * accounts for at least one byte either way, so the loop moves forward on every pass.
 */
#include "web/utf8.h"

namespace ft {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed sequence starting at `at`, or 0 with `consumed` set to the
// length of the maximal ill-formed subsequence there.
std::size_t valid_sequence_length(std::string_view bytes, std::size_t at, std::size_t& consumed) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  unsigned char lead = byte(at);
  std::size_t length = 0;
  // Four lead bytes narrow the range of the second byte: E0 and F0 to shut out overlong forms, ED
  // to shut out surrogates, F4 to shut out values above U+10FFFF.
  unsigned char second_low = 0x80, second_high = 0xBF;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) second_low = 0xA0;
    if (lead == 0xED) second_high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_low = 0x90;
    if (lead == 0xF4) second_high = 0x8F;
  } else {
    consumed = 1;
    return 0;
  }
  std::size_t i = 1;
  for (; i < length && at + i < bytes.size(); ++i) {
    unsigned char next = byte(at + i);
    bool fits = (i == 1) ? (next >= second_low && next <= second_high) : is_continuation(next);
    if (!fits) break;
  }
  if (i == length) return length;
  // In E2 82 41 the 82 fits and the 41 does not, so two bytes are consumed, one U+FFFD stands for
  // them, and the 41 is read afresh as "A".
  consumed = i;
  return 0;
}

}  // namespace

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+20AC becomes E2 82 AC: its top four bits, then six, then six.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string repair_utf8(std::string_view bytes) {
  std::string out;
  // A first estimate: a single bad byte grows to three.
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    // Most of a page is ASCII: copy such runs whole.
    std::size_t ascii_end = at;
    while (ascii_end < bytes.size() && static_cast<unsigned char>(bytes[ascii_end]) < 0x80) ++ascii_end;
    out.append(bytes.substr(at, ascii_end - at));
    at = ascii_end;
    if (at == bytes.size()) break;
    std::size_t consumed = 0;
    std::size_t length = valid_sequence_length(bytes, at, consumed);
    if (length > 0) {
      out.append(bytes.substr(at, length));
      at += length;
    } else {
      out += kReplacement;
      at += consumed;
    }
  }
  return out;
}

}  // namespace ft
