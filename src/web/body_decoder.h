#pragma once
// Turns the bytes of a response body into UTF-8 text as they arrive, so that reading can stop as
// soon as the wanted number of characters is complete.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace ft {

// The charset parameter of a Content-Type value, without quotes; empty when there is none.
std::string charset_from_content_type(std::string_view content_type);

// The charset a <meta charset> or <meta http-equiv="Content-Type" content="...; charset=...">
// names within the given first bytes of a page; empty when there is none.
std::string charset_from_meta(std::string_view first_bytes);

// Decodes by the charset the response declares; else by a <meta> charset among the first 1024
// bytes; else as UTF-8. Bytes the charset cannot read become U+FFFD.
class BodyDecoder {
 public:
  // Decoding ends at max_characters code points or max_bytes bytes of UTF-8, whichever comes first.
  BodyDecoder(std::string declared_charset, std::size_t max_characters, std::size_t max_bytes);
  ~BodyDecoder();
  BodyDecoder(const BodyDecoder&) = delete;
  BodyDecoder& operator=(const BodyDecoder&) = delete;

  // Takes the next bytes; false once the text is complete, so later bytes cannot matter.
  bool feed(std::string_view bytes);

  // The text decoded so far, with any unfinished sequence at the end read as U+FFFD.
  std::string finish();

  // Whether the body held more text than the limits let through.
  bool cut() const { return cut_; }

 private:
  struct Converter;
  void choose_charset(std::string_view first_bytes);
  void convert(std::string_view bytes, bool flush);

  std::string declared_charset_;
  std::size_t max_characters_;
  std::size_t max_bytes_;
  std::string undecided_bytes_;  // held until the charset is known
  std::unique_ptr<Converter> converter_;
  std::string text_;
  std::size_t characters_ = 0;
  bool complete_ = false;
  bool cut_ = false;
};

}  // namespace ft
