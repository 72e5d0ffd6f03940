#include "browser/devtools_message.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace ft::browser {
namespace {

using nlohmann::json;

constexpr std::size_t ESCAPE_LENGTH = 6;  // \uXXXX

// The code unit of the "\uXXXX" escape starting at `at`, or -1 when there is none.
int escaped_unit(std::string_view text, std::size_t at) {
  if (at + ESCAPE_LENGTH > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  int unit = 0;
  for (std::size_t i = at + 2; i < at + ESCAPE_LENGTH; ++i) {
    const char c = text[i];
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return -1;
    }
    unit = unit * 16 + digit;
  }
  return unit;
}

bool is_high_surrogate(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Reads a message that is not JSON up to its fault: where the fault is, and the top-level
// "id" when it came before.
class FaultFinder : public nlohmann::json_sax<json> {
 public:
  std::optional<long> id;
  std::size_t fault_position = 0;

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t number) override { return value(static_cast<long>(number)); }
  bool number_unsigned(number_unsigned_t number) override { return value(static_cast<long>(number)); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override { return open(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(string_t& name) override {
    awaiting_id_ = depth_ == 1 && name == "id";
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
    fault_position = position;
    return false;
  }

 private:
  bool value(std::optional<long> number = std::nullopt) {
    if (awaiting_id_ && number) id = number;
    awaiting_id_ = false;
    return true;
  }
  bool open() {
    awaiting_id_ = false;
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }

  std::size_t depth_ = 0;
  bool awaiting_id_ = false;
};

}  // namespace

void replace_lone_surrogate_escapes(std::string& json_text) {
  const std::string_view text(json_text);
  for (std::size_t at = text.find('\\'); at != std::string_view::npos; at = text.find('\\', at)) {
    const int unit = escaped_unit(text, at);
    if (unit < 0) {
      at += 2;  // any other escape, the escaped backslash included
    } else if (is_high_surrogate(unit) && is_low_surrogate(escaped_unit(text, at + ESCAPE_LENGTH))) {
      at += 2 * ESCAPE_LENGTH;
    } else {
      if (is_high_surrogate(unit) || is_low_surrogate(unit)) std::copy_n("fffd", 4, json_text.begin() + at + 2);
      at += ESCAPE_LENGTH;
    }
  }
}

DevtoolsMessage read_devtools_message(std::string text) {
  replace_lone_surrogate_escapes(text);
  DevtoolsMessage message;
  message.value = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (message.value.is_discarded()) {
    // A second, event-by-event reading finds what the first could not say. The parser's own
    // error text quotes the offending token, which may be huge: the position says enough.
    FaultFinder finder;
    json::sax_parse(text, &finder, json::input_format_t::json, /*strict=*/true);
    message.fault = "malformed JSON at byte " + std::to_string(finder.fault_position);
    message.id = finder.id;
  }
  return message;
}

}  // namespace ft::browser
