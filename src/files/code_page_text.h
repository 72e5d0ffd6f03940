#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct UConverter;

namespace ft {

// Appends UTF-16 code units in UTF-8; a surrogate without its partner, which UTF-8 cannot carry,
// reads as U+FFFD.
void append_utf16(std::string& text, std::u16string_view units);

// Text in the Windows or Macintosh code page that a BIFF5 workbook names in its CODEPAGE record,
// turned into UTF-8. A code page that cannot be converted is read as Windows-1252, the one Excel
// wrote in the west; a byte that has no character in the code page reads as U+FFFD.
class CodePageText {
 public:
  explicit CodePageText(std::uint16_t code_page);
  ~CodePageText();
  CodePageText(const CodePageText&) = delete;
  CodePageText& operator=(const CodePageText&) = delete;

  std::string to_utf8(std::string_view bytes) const;

 private:
  UConverter* converter_ = nullptr;
};

}  // namespace ft
