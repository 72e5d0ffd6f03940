/*
 * Walks the shared-string table by adding up offsets, without copying any text. follow reads the
 * table's head or finishes the string that the previous record left open, then follow_strings goes
 * from string to string until the record ends. The position is kept between calls, so records must
 * come in file order. Setting count_ to 0 ends the walk: later records are then accepted unread.
 */
#include "files/shared_strings_check.h"

namespace ft {

namespace {

// FreeXL gives up on a table claiming more strings.
constexpr std::uint32_t FREEXL_MAX_STRINGS = 1024 * 1024;

std::uint32_t byte_at(std::string_view record, std::uint64_t at) { return static_cast<unsigned char>(record[at]); }

std::uint32_t le16(std::string_view record, std::uint64_t at) {
  return byte_at(record, at) | byte_at(record, at + 1) << 8;
}

std::uint32_t le32(std::string_view record, std::uint64_t at) { return le16(record, at) | le16(record, at + 2) << 16; }

}  // namespace

bool SharedStringsCheck::follow(bool sst, std::string_view record) {
  const std::uint64_t size = record.size();
  if (sst && !started_) {
    // Two 4-byte counts come first; the second, at offset 4, is the number of distinct strings,
    // which start at offset 8.
    if (size < 8) return false;
    started_ = true;
    count_ = le32(record, 4);
    if (count_ > FREEXL_MAX_STRINGS) count_ = 0;
    return follow_strings(record, 8);
  }
  if (!started_) return true;
  std::uint64_t at = 0;
  if (open_length_ > 0) {
    if (size < 1) return false;
    // A continued string begins with a new flag byte that can change the character width, so the
    // rest is counted in characters, not bytes.
    const bool utf16 = (byte_at(record, 0) & 0x01) != 0;
    const std::uint64_t rest = open_length_ - open_read_;
    at = 1;
    // The rest of a two-byte string is copied unchecked; that of a one-byte string is checked.
    if (utf16 && at + 2 * rest > size) return false;
    if (!utf16 && at + rest > size) {
      open_length_ = 0;
      count_ = 0;
      return true;
    }
    at += utf16 ? 2 * rest : rest;
    at += open_skip_;
    // FreeXL keeps this spill as the skip of the next open string, not of the next record.
    open_skip_ = at >= size ? static_cast<std::uint32_t>(at - size) : 0;
    open_length_ = 0;
    open_read_ = 0;
    spill_ = 0;
    ++index_;
  }
  return follow_strings(record, at);
}

bool SharedStringsCheck::follow_strings(std::string_view record, std::uint64_t at) {
  const std::uint64_t size = record.size();
  for (; index_ < count_; ++index_) {
    if (at >= size) return true;
    // If the last string's trailing data ended 6 bytes past its record, the next header is read
    // from offset 6 of this one.
    at += spill_;
    if (at + 3 > size) return false;
    const std::uint32_t length = le16(record, at);
    const std::uint32_t flags = byte_at(record, at + 2);
    at += 3;
    std::uint32_t phonetic_runs = 0;
    std::uint32_t rich_bytes = 0;
    if (flags & 0x08) {
      if (at + 2 > size) return false;
      phonetic_runs = le16(record, at);
      at += 2;
    }
    if (flags & 0x04) {
      if (at + 4 > size) return false;
      rich_bytes = le32(record, at);
      at += 4;
    }
    // FreeXL adds these as unsigned ints.
    const std::uint32_t skip = rich_bytes + phonetic_runs * 4;
    const std::uint64_t bytes = (flags & 0x01) ? std::uint64_t{2} * length : length;
    spill_ = 0;
    // The checks above keep `at` within the record, so the subtraction cannot wrap.
    if (bytes > size - at) {
      open_length_ = length;
      // With 10 two-byte characters and 7 bytes left, 3 characters count as read and follow
      // expects 7 more.
      open_read_ = static_cast<std::uint32_t>((flags & 0x01) ? (size - at) / 2 : size - at);
      open_skip_ = skip;
      return true;
    }
    if (length == 0) {
      count_ = 0;
      return true;
    }
    at += bytes + skip;
    spill_ = at >= size ? at - size : 0;
  }
  return true;
}

}  // namespace ft
