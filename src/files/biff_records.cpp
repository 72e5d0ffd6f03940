/*
 * Walks a workbook stream record by record and decodes the values inside one record. BiffRecords
 * gathers a record and its CONTINUE records as views into the stream, copying nothing, and
 * BiffCursor reads across the borders between those views. Only the character reader treats a
 * border specially, because a flag byte stands there. The stream must outlive the records, and the
 * vector of pieces must outlive the cursor, which holds a reference to it.
 */
#include "files/biff_records.h"

#include <algorithm>
#include <bit>
#include <string>

#include "files/code_page_text.h"

namespace ft {

namespace {

constexpr std::uint16_t CONTINUE_RECORD = 0x003C;
constexpr std::uint8_t TWO_BYTE_CHARACTERS = 0x01;
constexpr std::uint8_t HAS_PHONETIC_DATA = 0x04;
constexpr std::uint8_t HAS_FORMATTING_RUNS = 0x08;
constexpr std::size_t FORMATTING_RUN_BYTES = 4;

}  // namespace

// Looks at the header at offset_ without moving past it, so next() can inspect the following
// record and leave it for the next call. Fewer than four bytes left count as a plain end; only a
// body longer than the rest sets truncated_, which can happen while next() still returns true for
// the record before.
bool BiffRecords::next_header(std::uint16_t& type, std::string_view& body) {
  if (offset_ + 4 > stream_.size()) return false;
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(stream_[offset_ + at]); };
  type = static_cast<std::uint16_t>(byte(0) | byte(1) << 8);
  const std::size_t length = byte(2) | byte(3) << 8;
  if (offset_ + 4 + length > stream_.size()) {
    truncated_ = true;
    return false;
  }
  body = stream_.substr(offset_ + 4, length);
  return true;
}

bool BiffRecords::next(BiffRecord& record) {
  std::string_view body;
  if (!next_header(record.type, body)) return false;
  record.pieces.assign(1, body);
  offset_ += 4 + body.size();
  // A type of its own, so that the look-ahead does not overwrite record.type.
  std::uint16_t type = 0;
  while (next_header(type, body) && type == CONTINUE_RECORD) {
    record.pieces.push_back(body);
    offset_ += 4 + body.size();
  }
  return true;
}

// Stops one past the last piece, where available() is 0, so further calls at the end keep
// returning false.
bool BiffCursor::next_piece() {
  if (at_piece_ < pieces_.size()) ++at_piece_;
  at_ = 0;
  return at_piece_ < pieces_.size();
}

bool BiffCursor::skip(std::size_t count) {
  while (count > 0) {
    // An empty piece gives a take of 0, and the next round moves on to the piece after it.
    if (available() == 0 && !next_piece()) return false;
    const std::size_t take = std::min(count, available());
    at_ += take;
    count -= take;
  }
  return true;
}

bool BiffCursor::byte(std::uint8_t& value) {
  while (available() == 0) {
    if (!next_piece()) return false;
  }
  value = static_cast<std::uint8_t>(pieces_[at_piece_][at_++]);
  return true;
}

bool BiffCursor::u16(std::uint16_t& value) {
  std::uint8_t low = 0, high = 0;
  // Going byte by byte lets a value lie across the border of two pieces.
  if (!byte(low) || !byte(high)) return false;
  value = static_cast<std::uint16_t>(low | high << 8);
  return true;
}

bool BiffCursor::u32(std::uint32_t& value) {
  std::uint16_t low = 0, high = 0;
  if (!u16(low) || !u16(high)) return false;
  value = static_cast<std::uint32_t>(low) | static_cast<std::uint32_t>(high) << 16;
  return true;
}

bool BiffCursor::f64(double& value) {
  std::uint32_t low = 0, high = 0;
  if (!u32(low) || !u32(high)) return false;
  value = std::bit_cast<double>(static_cast<std::uint64_t>(high) << 32 | low);
  return true;
}

bool BiffCursor::count(std::size_t count_bytes, std::size_t& value) {
  if (count_bytes == 1) {
    std::uint8_t count = 0;
    if (!byte(count)) return false;
    value = count;
    return true;
  }
  std::uint16_t count = 0;
  if (!u16(count)) return false;
  value = count;
  return true;
}

bool BiffCursor::unicode_characters(std::size_t characters, std::uint8_t flags, std::string& text) {
  std::u16string units;
  bool two_bytes = (flags & TWO_BYTE_CHARACTERS) != 0;
  while (units.size() < characters) {
    if (available() == 0) {
      if (!next_piece()) return false;
      // An empty piece has no flag byte, so the width stays as it was until a piece with bytes
      // brings one.
      if (available() > 0)
        two_bytes = (static_cast<std::uint8_t>(pieces_[at_piece_][at_++]) & TWO_BYTE_CHARACTERS) != 0;
      continue;
    }
    const std::string_view piece = pieces_[at_piece_].substr(at_);
    const std::size_t width = two_bytes ? 2 : 1;
    // With 10 two-byte characters wanted and 12 bytes left, take is 6; the other 4 come from the
    // next piece, in the width its flag names.
    const std::size_t take = std::min(characters - units.size(), piece.size() / width);
    // A two-byte character cut in two by the end of a piece is no character.
    if (take == 0) {
      // Moves the cursor to the end, so later reads fail too instead of starting at the half
      // character.
      at_piece_ = pieces_.size();
      return false;
    }
    for (std::size_t i = 0; i < take; ++i) {
      const auto low = static_cast<unsigned char>(piece[width * i]);
      const auto high = two_bytes ? static_cast<unsigned char>(piece[width * i + 1]) : 0;
      units.push_back(static_cast<char16_t>(low | high << 8));
    }
    at_ += width * take;
  }
  // Converting only after the last piece joins a surrogate pair split between pieces, and leaves
  // `text` untouched when the read fails.
  append_utf16(text, units);
  return true;
}

bool BiffCursor::unicode_string(std::size_t count_bytes, std::string& text) {
  std::size_t characters = 0;
  std::uint8_t flags = 0;
  if (!count(count_bytes, characters) || !byte(flags)) return false;
  std::uint16_t runs = 0;
  std::uint32_t phonetic_bytes = 0;
  if ((flags & HAS_FORMATTING_RUNS) && !u16(runs)) return false;
  if ((flags & HAS_PHONETIC_DATA) && !u32(phonetic_bytes)) return false;
  if (!unicode_characters(characters, flags, text)) return false;
  // What follows the characters only formats them; a string that ends the record without it is whole.
  skip(std::size_t{runs} * FORMATTING_RUN_BYTES + phonetic_bytes);
  return true;
}

// Unlike unicode_characters(), expects no flag byte at the start of a further piece. On failure,
// the bytes found so far stay in `out`.
bool BiffCursor::bytes(std::size_t count, std::string& out) {
  while (count > 0) {
    if (available() == 0 && !next_piece()) return false;
    const std::size_t take = std::min(count, available());
    out.append(pieces_[at_piece_].substr(at_, take));
    at_ += take;
    count -= take;
  }
  return true;
}

}  // namespace ft
