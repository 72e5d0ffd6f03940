#pragma once
#include <cstdint>
#include <string_view>

namespace ft {

// Follows the shared-string table (SST) of an XLS workbook stream record by record as FreeXL parses
// it. FreeXL takes string lengths and the sizes of their formatting runs from the file and reads
// that far, past the record it holds and even past its own buffer; this tells whether it would.
class SharedStringsCheck {
 public:
  // Follows an SST record, or a CONTINUE record after one; false when FreeXL would read beyond it.
  bool follow(bool sst, std::string_view record);

 private:
  bool follow_strings(std::string_view record, std::uint64_t at);

  bool started_ = false;
  std::uint32_t count_ = 0;
  std::uint32_t index_ = 0;
  // A string that runs on into the next record: its length, the characters read, the bytes after it.
  std::uint32_t open_length_ = 0;
  std::uint32_t open_read_ = 0;
  std::uint32_t open_skip_ = 0;
  // Bytes of the last string's formatting runs that spill into the next record.
  std::uint64_t spill_ = 0;
};

}  // namespace ft
