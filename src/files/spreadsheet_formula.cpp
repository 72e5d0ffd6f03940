#include "files/spreadsheet_formula.h"

namespace ft {

namespace {

bool is_phone_or_number_character(char c) {
  return (c >= '0' && c <= '9') || c == ' ' || c == '.' || c == ',' || c == '-' || c == '(' || c == ')' || c == '/';
}

// A sign followed by digits and the punctuation of numbers and phone numbers ("+1 212 555 0100",
// "-12.5") is a value, not a formula.
bool is_signed_number_or_phone(std::string_view text) {
  const std::string_view rest = text.substr(1);
  bool has_digit = false;
  for (char c : rest) {
    if (!is_phone_or_number_character(c)) return false;
    has_digit = has_digit || (c >= '0' && c <= '9');
  }
  return has_digit;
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
      return !is_signed_number_or_phone(text);
    default:
      return false;
  }
}

}  // namespace ft
