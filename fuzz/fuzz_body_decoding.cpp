// Body decoding over an arbitrary Content-Type (the first line) and body: it never throws, gives
// valid UTF-8 within its character and byte limits, and the text does not depend on how the
// body arrives in pieces.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/utf8.h"
#include "fuzz_check.h"
#include "input_lines.h"
#include "web/body_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Two bytes each for the character limit, the byte limit and the piece size, then the
  // Content-Type value on a line of its own, then the body.
  if (size < 6) return 0;
  const auto number = [data](std::size_t at) { return static_cast<std::size_t>(data[at] << 8 | data[at + 1]); };
  const std::size_t max_characters = number(0) % 4097;
  const std::size_t max_bytes = number(2) % 8193;
  const std::size_t piece_size = number(4) % 2048 + 1;
  std::string_view input(reinterpret_cast<const char*>(data + 6), size - 6);
  const std::string content_type(ft::fuzz::take_line(input));
  const std::string body(input);

  const std::string charset = ft::charset_from_content_type(content_type);
  ft::BodyDecoder whole(charset, max_characters, max_bytes);
  whole.feed(body);
  const std::string text = whole.finish();
  FT_FUZZ_CHECK(ft::is_valid_utf8(text), "the text is valid UTF-8");
  FT_FUZZ_CHECK(ft::character_count(text) <= max_characters, "the text keeps to the character limit");
  FT_FUZZ_CHECK(text.size() <= max_bytes, "the text keeps to the byte limit");

  ft::BodyDecoder in_pieces(charset, max_characters, max_bytes);
  for (std::size_t at = 0; at < body.size() && in_pieces.feed(body.substr(at, piece_size)); at += piece_size) {
  }
  FT_FUZZ_CHECK(in_pieces.finish() == text, "the text does not depend on how the body is cut into pieces");
  return 0;
}
