#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ft {

// One record of a BIFF workbook stream together with the CONTINUE records after it: their bodies
// are the pieces of one body, in order.
struct BiffRecord {
  std::uint16_t type = 0;
  std::vector<std::string_view> pieces;
};

// The records of a workbook stream from a given offset on, each framed by its own length.
class BiffRecords {
 public:
  BiffRecords(std::string_view stream, std::size_t offset) : stream_(stream), offset_(offset) {}

  // Fills `record` with the next record; false at the end of the stream, or where a record's
  // length runs beyond it (then truncated() is true).
  bool next(BiffRecord& record);
  bool truncated() const { return truncated_; }

 private:
  bool next_header(std::uint16_t& type, std::string_view& body);

  std::string_view stream_;
  std::size_t offset_;
  bool truncated_ = false;
};

// Reads the pieces of a record's body as one run of bytes, and the texts in it. Every read checks
// that the bytes are there; a read that finds them missing returns false (or nothing) and leaves
// the cursor at the end.
class BiffCursor {
 public:
  explicit BiffCursor(const std::vector<std::string_view>& pieces) : pieces_(pieces) {}

  bool skip(std::size_t bytes);
  bool byte(std::uint8_t& value);
  bool u16(std::uint16_t& value);
  bool u32(std::uint32_t& value);
  bool f64(double& value);
  // A count of `count_bytes` bytes, one or two.
  bool count(std::size_t count_bytes, std::size_t& value);

  // A BIFF8 text of `characters` characters, one or two bytes each as `flags` say, in UTF-8: where
  // the characters run on into the next piece, that piece begins with their flag byte anew.
  bool unicode_characters(std::size_t characters, std::uint8_t flags, std::string& text);

  // An XLUnicodeString: a character count of `count_bytes` bytes, a flag byte, the counts of
  // formatting runs and phonetic data the flags announce, the characters, then the runs and the
  // phonetic data, which are passed over.
  bool unicode_string(std::size_t count_bytes, std::string& text);

  // `count` bytes as they are, for a text in the workbook's code page.
  bool bytes(std::size_t count, std::string& out);

 private:
  std::size_t available() const { return at_piece_ < pieces_.size() ? pieces_[at_piece_].size() - at_ : 0; }
  bool next_piece();

  const std::vector<std::string_view>& pieces_;
  std::size_t at_piece_ = 0;
  std::size_t at_ = 0;
};

}  // namespace ft
