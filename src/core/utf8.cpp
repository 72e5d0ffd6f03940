/*
 * Decodes, checks, repairs and cuts UTF-8 on the strength of one constant table, which gives for a
 * first byte the sequence length and the allowed range of the second byte. Two readers use that
 * table: a strict one that answers a length or 0, and a lenient one that measures how much of a
 * broken sequence to step over. Validation uses the strict reader, decoding the lenient one, and
 * counting and cutting go through decoding. Repair alternates the two: it copies up to the first
 * invalid offset, then skips the broken part.
 */
#include "core/utf8.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace ft {

namespace {

struct SequenceStart {
  unsigned char length;                   // bytes of the whole sequence; 0 for a byte that never starts one
  unsigned char second_low, second_high;  // allowed range of the second byte
};

constexpr SequenceStart lead_of(unsigned char byte) {
  if (byte < 0x80) return {1, 0, 0};
  // C0 and C1 are left out because they could only spell values below 0x80 in two bytes: C1 BF
  // would be 0x7F.
  if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
  // The narrowed second-byte ranges do all the work of refusing overlong forms, surrogates and
  // values above U+10FFFF. E0 9F would encode less than U+0800, ED A0 would begin a surrogate, and
  // F4 90 would start at U+110000.
  if (byte == 0xE0) return {3, 0xA0, 0xBF};
  if (byte == 0xED) return {3, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
  if (byte == 0xF0) return {4, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
  if (byte == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// What each first byte announces, looked up rather than worked out: validation runs over every stored text.
constexpr std::array<SequenceStart, 256> SEQUENCE_STARTS = [] {
  std::array<SequenceStart, 256> starts{};
  for (std::size_t byte = 0; byte < starts.size(); ++byte) starts[byte] = lead_of(static_cast<unsigned char>(byte));
  return starts;
}();

// The number of bytes from `offset` that form a correct beginning of a sequence (at least 1),
// and whether they form the whole sequence.
std::size_t well_formed_prefix(std::string_view text, std::size_t offset, bool& complete) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const SequenceStart lead = SEQUENCE_STARTS[byte(offset)];
  complete = lead.length == 1;
  // Lengths 0 and 1 both consume one byte; only `complete` tells a stray byte from an ASCII
  // character.
  if (lead.length <= 1) return 1;
  std::size_t taken = 1;
  if (offset + taken >= text.size() || byte(offset + taken) < lead.second_low ||
      byte(offset + taken) > lead.second_high) {
    return taken;
  }
  for (++taken; taken < lead.length; ++taken) {
    // The offending byte is not counted: in E2 82 41 the result is 2, so 41 is read next as a
    // character of its own.
    if (offset + taken >= text.size() || !is_utf8_continuation(byte(offset + taken))) return taken;
  }
  complete = true;
  return taken;
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view text, std::size_t offset) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[offset + i]); };
  const SequenceStart lead = SEQUENCE_STARTS[byte(0)];
  if (lead.length <= 1) return lead.length;
  // The length test must come first, as it keeps the later byte reads inside the text.
  if (lead.length > text.size() - offset || byte(1) < lead.second_low || byte(1) > lead.second_high) return 0;
  if (lead.length > 2 && !is_utf8_continuation(byte(2))) return 0;
  if (lead.length > 3 && !is_utf8_continuation(byte(3))) return 0;
  return lead.length;
}

char32_t next_code_point(std::string_view text, std::size_t& offset) {
  bool complete = false;
  const std::size_t length = well_formed_prefix(text, offset, complete);
  const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(text[offset + i])); };
  char32_t code_point = U'\uFFFD';
  if (complete) {
    // The shifted mask keeps the payload bits of the first byte, 0x0F for length 3. E2 82 AC gives
    // 0x2, then 0x82, then 0x20AC.
    code_point = length == 1 ? byte(0) : byte(0) & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) code_point = (code_point << 6) | (byte(i) & 0x3F);
  }
  offset += length;
  return code_point;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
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

std::size_t first_invalid_utf8(std::string_view text) {
  std::size_t offset = 0;
  while (offset < text.size()) {
    // Eight ASCII bytes at a time: the common case of stored addresses, numbers and names.
    if (std::uint64_t word; offset + sizeof word <= text.size()) {
      // memcpy allows a read at any alignment, and the mask tests the top bit of each byte, so
      // byte order does not matter.
      std::memcpy(&word, text.data() + offset, sizeof word);
      if ((word & 0x8080808080808080ULL) == 0) {
        offset += sizeof word;
        continue;
      }
    }
    if (static_cast<unsigned char>(text[offset]) < 0x80) {
      ++offset;
      continue;
    }
    const std::size_t length = utf8_sequence_length(text, offset);
    if (length == 0) return offset;
    offset += length;
  }
  return text.size();
}

bool is_valid_utf8(std::string_view text) { return first_invalid_utf8(text) == text.size(); }

std::string repair_utf8(std::string_view bytes, Utf8Repair repair) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    const std::size_t valid_end = offset + first_invalid_utf8(bytes.substr(offset));
    out.append(bytes.substr(offset, valid_end - offset));
    offset = valid_end;
    if (offset == bytes.size()) break;
    bool complete = false;
    // At least one byte is consumed here, which guarantees that the loop ends.
    offset += well_formed_prefix(bytes, offset, complete);
    if (repair == Utf8Repair::drop) continue;
    out += REPLACEMENT_CHARACTER;
    // For F0 80 80 41 the ill-formed part is F0 alone. This mode swallows both 80 bytes under the
    // same mark, where replace_each_part would write three.
    if (repair == Utf8Repair::replace_each_broken_character) {
      while (offset < bytes.size() && is_utf8_continuation(static_cast<unsigned char>(bytes[offset]))) ++offset;
    }
  }
  return out;
}

std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t offset = 0; offset < text.size(); ++count) next_code_point(text, offset);
  return count;
}

std::string first_characters(std::string_view text, std::size_t count) {
  std::size_t offset = 0;
  for (std::size_t taken = 0; offset < text.size() && taken < count; ++taken) next_code_point(text, offset);
  return std::string(text.substr(0, offset));
}

}  // namespace ft
