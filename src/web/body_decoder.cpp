/*
 * Decodes a body that arrives in pieces into UTF-8 with ICU and cuts it at a character limit and a
 * byte limit. A charset found by charset_from_content_type can be given to BodyDecoder; if no
 * converter opens for it, feed holds bytes back until the page's own <meta> can be searched. From
 * then on convert sends each piece through the same converter, whose state carries over between
 * calls. finish comes last, since it flushes that state and moves the text out.
 */
#include "web/body_decoder.h"

#include <unicode/ucnv.h>

#include <array>

#include "core/ascii.h"
#include "core/utf8.h"

namespace ft {

namespace {

// As the HTML standard's prescan, a <meta> charset counts only within the first 1024 bytes.
constexpr std::size_t META_PRESCAN_BYTES = 1024;
// Longer names are no charset anyone declares; they are not worth a lookup.
constexpr std::size_t LONGEST_CHARSET_NAME = 64;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The value after "charset" at `at` (which points just behind the word), or empty.
std::string charset_value_at(std::string_view text, std::size_t at) {
  while (at < text.size() && is_space(text[at])) ++at;
  if (at >= text.size() || text[at] != '=') return {};
  ++at;
  while (at < text.size() && is_space(text[at])) ++at;
  // Only the opening quote is skipped here; the loop below ends at the closing one, so both
  // ="utf-8" and =utf-8 give utf-8.
  if (at < text.size() && (text[at] == '"' || text[at] == '\'')) ++at;
  std::size_t end = at;
  while (end < text.size() && !is_space(text[end]) && text[end] != '"' && text[end] != '\'' && text[end] != ';' &&
         text[end] != '>' && text[end] != '/') {
    ++end;
  }
  return std::string(text.substr(at, end - at));
}

std::string first_charset_in(std::string_view lower_text) {
  for (std::size_t at = lower_text.find("charset"); at != std::string_view::npos;
       at = lower_text.find("charset", at + 1)) {
    // 7 is the length of "charset". A match without a value is passed over, so "charset;
    // charset=utf-8" still gives "utf-8".
    std::string value = charset_value_at(lower_text, at + 7);
    if (!value.empty()) return value;
  }
  return {};
}

UConverter* open_converter(const std::string& charset) {
  if (charset.empty() || charset.size() > LONGEST_CHARSET_NAME) return nullptr;
  UErrorCode error = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(charset.c_str(), &error);
  if (U_FAILURE(error)) return nullptr;
  return converter;
}

// The length of the UTF-8 sequence a lead byte opens; ICU writes only well-formed sequences.
std::size_t utf8_sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

}  // namespace

std::string charset_from_content_type(std::string_view content_type) {
  std::string lower = ascii_lower(content_type);
  std::size_t parameters = lower.find(';');
  if (parameters == std::string::npos) return {};
  return first_charset_in(std::string_view(lower).substr(parameters));
}

std::string charset_from_meta(std::string_view first_bytes) {
  std::string lower = ascii_lower(first_bytes);
  for (std::size_t at = lower.find("<meta"); at != std::string::npos; at = lower.find("<meta", at + 1)) {
    std::size_t end = lower.find('>', at);
    // A tag cut off by the end of the bytes is searched as far as it goes.
    std::string_view tag = std::string_view(lower).substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::string charset = first_charset_in(tag);
    if (charset.empty()) continue;
    // A page cannot declare UTF-16 in ASCII-compatible bytes; browsers read such pages as UTF-8.
    if (charset.rfind("utf-16", 0) == 0) return "utf-8";
    return charset;
  }
  return {};
}

struct BodyDecoder::Converter {
  UConverter* source = nullptr;
  UConverter* utf8 = nullptr;
  // Holds UTF-16 text between the two conversions. The pointers below mark what is written but not
  // yet read; they point into this object, so a copy would refer to the wrong buffer.
  std::array<UChar, 4096> pivot{};
  UChar* pivot_source = pivot.data();
  UChar* pivot_target = pivot.data();

  explicit Converter(UConverter* source_converter) : source(source_converter) {
    UErrorCode error = U_ZERO_ERROR;
    utf8 = ucnv_open("UTF-8", &error);
  }
  ~Converter() {
    if (source) ucnv_close(source);
    if (utf8) ucnv_close(utf8);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
};

BodyDecoder::BodyDecoder(std::string declared_charset, std::size_t max_characters, std::size_t max_bytes)
    : declared_charset_(std::move(declared_charset)), max_characters_(max_characters), max_bytes_(max_bytes) {
  // An empty, overlong or unknown name leaves converter_ null, which is what makes feed wait for
  // the prescan.
  if (UConverter* declared = open_converter(declared_charset_)) converter_ = std::make_unique<Converter>(declared);
  if (max_characters_ == 0 || max_bytes_ == 0) complete_ = true;
}

BodyDecoder::~BodyDecoder() = default;

void BodyDecoder::choose_charset(std::string_view first_bytes) {
  UConverter* chosen = open_converter(charset_from_meta(first_bytes.substr(0, META_PRESCAN_BYTES)));
  if (!chosen) chosen = open_converter("UTF-8");
  converter_ = std::make_unique<Converter>(chosen);
}

bool BodyDecoder::feed(std::string_view bytes) {
  if (complete_) {
    // With a limit of 0 the text is complete from the start, so only a byte that really arrives
    // marks it as cut.
    cut_ = cut_ || !bytes.empty();
    return false;
  }
  if (!converter_) {
    undecided_bytes_.append(bytes);
    // Two pieces of 600 bytes: the first is only held, the second brings 1200, so the charset is
    // chosen from the first 1024 and all 1200 are converted.
    if (undecided_bytes_.size() < META_PRESCAN_BYTES) return true;
    choose_charset(undecided_bytes_);
    std::string held = std::move(undecided_bytes_);
    undecided_bytes_.clear();
    convert(held, false);
  } else {
    convert(bytes, false);
  }
  return !complete_;
}

std::string BodyDecoder::finish() {
  if (!converter_) {
    choose_charset(undecided_bytes_);
    std::string held = std::move(undecided_bytes_);
    undecided_bytes_.clear();
    convert(held, true);
  } else {
    convert({}, true);
  }
  return std::move(text_);
}

void BodyDecoder::convert(std::string_view bytes, bool flush) {
  static const char nothing[1] = {};
  // ICU refuses a null source even when it is empty.
  const char* source = bytes.empty() ? nothing : bytes.data();
  const char* source_end = source + bytes.size();
  std::array<char, 65536> buffer;
  while (!complete_) {
    char* target = buffer.data();
    UErrorCode error = U_ZERO_ERROR;
    // The false before flush means no reset, so a character split between two pieces is joined
    // when the second arrives.
    ucnv_convertEx(converter_->utf8, converter_->source, &target, buffer.data() + buffer.size(), &source, source_end,
                   converter_->pivot.data(), &converter_->pivot_source, &converter_->pivot_target,
                   converter_->pivot.data() + converter_->pivot.size(), false, flush, &error);
    for (const char* at = buffer.data(); at != target; ++at) {
      const auto byte = static_cast<unsigned char>(*at);
      if (!is_utf8_continuation(byte)) {
        // Tested at the first byte of a character with its whole length, so the byte limit never
        // splits one: with max_bytes_ 4 and "abc" stored, a two-byte character gives 3 + 2 > 4 and
        // the text stays at 3 bytes. Reaching a limit exactly does not end decoding; the next
        // character does.
        if (characters_ == max_characters_ || text_.size() + utf8_sequence_length(byte) > max_bytes_) {
          complete_ = true;
          cut_ = true;
          break;
        }
        ++characters_;
      }
      text_.push_back(*at);
    }
    // An overflow only means that the buffer is full and more output waits, so the loop goes round
    // again; otherwise this piece is done.
    if (error != U_BUFFER_OVERFLOW_ERROR) break;
  }
}

}  // namespace ft
