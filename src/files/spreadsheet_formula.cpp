#include "files/spreadsheet_formula.h"

namespace ft {

namespace {

bool is_phone_or_number_character(char c) {
  return (c >= '0' && c <= '9') || c == ' ' || c == '.' || c == ',' || c == '-' || c == '(' || c == ')' || c == '/';
}

// A sign, then digits and the punctuation of numbers and phone numbers ("+1 212 555 0100",
// "-12.5"), is a value, not a formula; the sign is optional.
bool is_number_or_phone(std::string_view item) {
  if (item.starts_with('+') || item.starts_with('-')) item.remove_prefix(1);
  bool has_digit = false;
  for (char c : item) {
    if (!is_phone_or_number_character(c)) return false;
    has_digit = has_digit || (c >= '0' && c <= '9');
  }
  return has_digit;
}

// Multi-valued contact fields join their items with ", ": a list of phones is as harmless as one.
bool is_list_of_numbers_or_phones(std::string_view text) {
  for (;;) {
    const std::size_t separator = text.find(", ");
    if (!is_number_or_phone(text.substr(0, separator))) return false;
    if (separator == std::string_view::npos) return true;
    text.remove_prefix(separator + 2);
  }
}

}  // namespace

bool reads_as_formula(std::string_view text) {
  if (text.empty()) return false;
  switch (text.front()) {
    case '=':
    case '@':
    case '\t':
    case '\r':
      return true;
    case '+':
    case '-':
      return !is_list_of_numbers_or_phones(text);
    default:
      return false;
  }
}

}  // namespace ft
