// Body decoding over an arbitrary Content-Type (the first line) and body: it never throws, gives
// valid UTF-8 within its character and byte limits, and the text does not depend on how the
// body arrives in pieces.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/utf8.h"
#include "fuzz_check.h"
#include "web/body_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  const std::size_t max_characters = provider.ConsumeIntegralInRange<std::size_t>(0, 4096);
  const std::size_t max_bytes = provider.ConsumeIntegralInRange<std::size_t>(0, 8192);
  const std::size_t piece_size = provider.ConsumeIntegralInRange<std::size_t>(1, 2048);
  const std::string content_type = provider.ConsumeRandomLengthString(128);
  const std::string body = provider.ConsumeRemainingBytesAsString();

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
