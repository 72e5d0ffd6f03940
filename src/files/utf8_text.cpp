/*
 * Checks, filters and decodes UTF-8 with one shared judge, well_formed_prefix, which tells how
 * many bytes at an offset fit together and whether they complete a sequence. Strict callers see an
 * incomplete one as length 0, while drop_invalid_utf8 uses the byte count to skip it. An offset
 * passed in must lie inside the text, since its byte is read unchecked.
 */
#include "files/utf8_text.h"

namespace ft {

namespace {

struct SequenceStart {
  std::size_t length;                 // bytes of the whole sequence
  unsigned char second_low, second_high;  // allowed range of the second byte
};

// What a first byte announces; length 0 for a byte that never starts a sequence.
SequenceStart lead_of(unsigned char byte) {
  if (byte < 0x80) return {1, 0, 0};
  // C0 and C1 are left out because they could only begin overlong forms of ASCII.
  if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
  if (byte == 0xE0) return {3, 0xA0, 0xBF};
  // A second byte above 9F would encode a surrogate; the narrowed ranges of E0 and F0 shut out
  // overlong forms, and that of F4 code points above U+10FFFF.
  if (byte == 0xED) return {3, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
  if (byte == 0xF0) return {4, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
  if (byte == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// The number of bytes from `offset` that form a correct beginning of a sequence (at least 1),
// and whether they form the whole sequence.
std::size_t well_formed_prefix(std::string_view text, std::size_t offset, bool& complete) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const SequenceStart lead = lead_of(byte(offset));
  complete = lead.length == 1;
  // A byte that starts nothing still counts as 1, so that a loop over the text moves on.
  if (lead.length <= 1) return 1;
  std::size_t taken = 1;
  if (offset + taken >= text.size() || byte(offset + taken) < lead.second_low ||
      byte(offset + taken) > lead.second_high) {
    return taken;
  }
  for (++taken; taken < lead.length; ++taken) {
    // For the bytes E2 82 41 this returns 2, incomplete: drop_invalid_utf8 leaves out those two
    // and keeps the "A".
    if (offset + taken >= text.size() || (byte(offset + taken) & 0xC0) != 0x80) return taken;
  }
  complete = true;
  return taken;
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view text, std::size_t offset) {
  bool complete = false;
  const std::size_t length = well_formed_prefix(text, offset, complete);
  return complete ? length : 0;
}

std::size_t first_invalid_utf8(std::string_view text) {
  std::size_t offset = 0;
  while (offset < text.size()) {
    const std::size_t length = utf8_sequence_length(text, offset);
    if (length == 0) return offset;
    offset += length;
  }
  return text.size();
}

std::string drop_invalid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t offset = 0;
  while (offset < text.size()) {
    bool complete = false;
    const std::size_t length = well_formed_prefix(text, offset, complete);
    if (complete) out.append(text.substr(offset, length));
    offset += length;
  }
  return out;
}

char32_t next_code_point(std::string_view text, std::size_t& offset) {
  const std::size_t length = utf8_sequence_length(text, offset);
  if (length == 0) {
    // One byte only, unlike drop_invalid_utf8: E2 82 41 reads as two U+FFFD and then "A".
    ++offset;
    return U'\uFFFD';
  }
  const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(text[offset + i])); };
  // The mask strips the length bits of the first byte: for E2 82 AC it is 0F and leaves 2, and six
  // bits from each later byte make U+20AC.
  char32_t code_point = length == 1 ? byte(0) : byte(0) & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) code_point = (code_point << 6) | (byte(i) & 0x3F);
  offset += length;
  return code_point;
}

}  // namespace ft
