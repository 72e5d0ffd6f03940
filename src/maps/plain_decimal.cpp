/*
 * Reads and writes decimal numbers through from_chars and to_chars, which ignore the locale. The
 * reader checks the shape of the whole text before converting it, and short_decimal shortens what
 * fixed_decimal writes.
 */
#include "maps/plain_decimal.h"

#include <charconv>
#include <cmath>

namespace ft {

namespace {

constexpr std::size_t MOST_WHOLE_DIGITS = 5;
constexpr std::size_t MOST_DECIMAL_DIGITS = 15;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t count_digits(std::string_view text, std::size_t from) {
  std::size_t at = from;
  while (at < text.size() && is_digit(text[at])) ++at;
  return at - from;
}

}  // namespace

std::optional<double> parse_plain_decimal(std::string_view text) {
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
  const std::size_t whole = count_digits(text, at);
  // Asking for a whole digit rejects "", "-" and ".5", so text.front() below has a character to
  // read.
  if (whole == 0 || whole > MOST_WHOLE_DIGITS) return std::nullopt;
  at += whole;
  if (at < text.size() && text[at] == '.') {
    const std::size_t decimals = count_digits(text, at + 1);
    if (decimals == 0 || decimals > MOST_DECIMAL_DIGITS) return std::nullopt;
    at += 1 + decimals;
  }
  if (at != text.size()) return std::nullopt;
  // from_chars takes no "+"; the shape is checked above, so only the sign is left to it.
  const std::string_view digits = text.front() == '+' ? text.substr(1) : text;
  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::string fixed_decimal(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  // Without this, -0.0000001 at six decimals would come out as "-0.000000": scaled it is -0.1,
  // which rounds to zero.
  if (std::round(value * scale) == 0) value = 0;
  char text[400];  // the longest double in fixed notation with the decimals asked for
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  if (error != std::errc()) return "0";
  return std::string(text, end);
}

std::string short_decimal(double value) {
  std::string text = fixed_decimal(value, 6);
  const auto point = text.find('.');
  if (point == std::string::npos) return text;
  const auto last = text.find_last_not_of('0');
  // In "40.700000" the last other character is the 7, giving "40.7"; in "-74.000000" it is the
  // point, which goes too, giving "-74".
  text.erase(last == point ? point : last + 1);
  return text;
}

}  // namespace ft
