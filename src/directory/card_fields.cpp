/*
 * Reads e-mail addresses, phone numbers and a postal address from the visible text of a listing.
 * The text is first repaired to valid UTF-8, then three independent scans run over that one copy.
 * E-mails and phones are found by pattern, normalised, freed of repeats and capped; the address is
 * the first line that passes a chain of plain tests. The patterns are built on first use and
 * shared by later calls.
 */
#include "directory/card_fields.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <set>
#include <vector>

#include "core/pattern.h"
#include "core/phone_brackets.h"
#include "core/text.h"
#include "core/unicode_text.h"
#include "core/utf8.h"

namespace ft {
namespace {

namespace text = unicode_text;

constexpr std::size_t MAX_EMAILS = 5;
constexpr std::size_t MAX_PHONES = 5;
constexpr std::size_t MIN_PHONE_DIGITS = 7;
constexpr std::size_t MAX_PHONE_DIGITS = 15;
constexpr std::size_t MIN_ADDRESS_LENGTH = 4;
constexpr std::size_t MAX_ADDRESS_LENGTH = 120;
constexpr const char* NOT_ADDRESS_WORDS[] = {"review", "rating", "client", "project", "service"};

const Pattern& email_pattern() {
  static const Pattern pattern("[A-Z0-9._%+-]+@[A-Z0-9.-]+\\.[A-Z]{2,}", true);
  return pattern;
}
const Pattern& phone_pattern() {
  // The lookarounds keep the match from touching a word character, so the digits of "AB1234567"
  // are not taken. Seven characters are enough to match, so "12-34-56" gets through here and is
  // dropped later for having six digits.
  static const Pattern pattern("(?<!\\w)(?:\\+?\\d[\\d\\s()./-]{5,}\\d)(?!\\w)");
  return pattern;
}
const Pattern& line_break_run() {
  static const Pattern pattern("[\\r\\n]+");
  return pattern;
}
const Pattern& price_pattern() {
  static const Pattern pattern("\\$\\d");
  return pattern;
}
const Pattern& ascii_letter() {
  static const Pattern pattern("[a-zA-Z]");
  return pattern;
}

std::string join(const std::vector<std::string>& items) {
  std::string joined;
  for (const auto& item : items) {
    if (!joined.empty()) joined += ", ";
    joined += item;
  }
  return joined;
}

std::string extract_emails(std::string_view card_text) {
  const auto found = email_pattern().find_all(card_text);
  // Because the set is sorted, the cap keeps the first addresses in sort order, not in order of
  // appearance.
  const std::set<std::string_view> distinct(found.begin(), found.end());  // sorted by code point
  std::vector<std::string> emails;
  for (const auto email : distinct) {
    std::string lowered = text::lower_case(email);
    if (std::find(emails.begin(), emails.end(), lowered) != emails.end()) continue;
    emails.push_back(std::move(lowered));
    if (emails.size() == MAX_EMAILS) break;
  }
  return join(emails);
}

std::size_t decimal_digit_count(std::string_view value) {
  std::size_t count = 0;
  for (std::size_t offset = 0; offset < value.size();) {
    // Counts decimal digits of any script, not just 0-9.
    if (u_charType(static_cast<UChar32>(next_code_point(value, offset))) == U_DECIMAL_DIGIT_NUMBER) ++count;
  }
  return count;
}

std::string_view strip_phone_punctuation(std::string_view value) {
  constexpr std::string_view EDGE = ".,;:- ";
  const auto first = value.find_first_not_of(EDGE);
  if (first == std::string_view::npos) return {};
  return value.substr(first, value.find_last_not_of(EDGE) - first + 1);
}

std::string extract_phones(std::string_view card_text) {
  std::vector<std::string> phones;
  for (const auto match : phone_pattern().find_all(card_text)) {
    // A match starts at "+" or a digit, so the opening bracket of "(020) 7946 0958" lies outside
    // it; the surrounding text is passed along for that reason.
    const std::string cleaned = clean_text(with_balanced_brackets(card_text, match));
    const std::string phone(strip_phone_punctuation(cleaned));
    const std::size_t digits = decimal_digit_count(phone);
    if (digits < MIN_PHONE_DIGITS || digits > MAX_PHONE_DIGITS) continue;
    // Compares text, not digits, so the same number punctuated differently can appear twice.
    if (std::find(phones.begin(), phones.end(), phone) != phones.end()) continue;
    phones.push_back(phone);
    if (phones.size() == MAX_PHONES) break;
  }
  return join(phones);
}

bool reads_like_address(const std::string& line, const std::string& lowered_name) {
  if (line.empty()) return false;
  const std::string lowered = text::lower_case(line);
  if (lowered == lowered_name) return false;
  const std::size_t length = character_count(line);
  if (length < MIN_ADDRESS_LENGTH || length > MAX_ADDRESS_LENGTH) return false;
  // "12 High Street, Leeds" has the comma and the letter required here; a line of digits and
  // commas does not.
  if (line.find(',') == std::string::npos || !ascii_letter().find_first(line).has_value()) return false;
  for (const char* word : NOT_ADDRESS_WORDS) {
    // Matches inside words too, so "reviews" and "services" also rule a line out.
    if (lowered.find(word) != std::string::npos) return false;
  }
  return !price_pattern().find_first(line).has_value();
}

std::string extract_address(std::string_view card_text, std::string_view name) {
  const std::string lowered_name = text::lower_case(name);
  std::size_t start = 0;
  auto consider = [&](std::string_view piece) {
    std::string line = clean_text(piece);
    return reads_like_address(line, lowered_name) ? line : std::string();
  };
  for (const auto separator : line_break_run().find_all(card_text)) {
    const auto at = static_cast<std::size_t>(separator.data() - card_text.data());
    if (std::string line = consider(card_text.substr(start, at - start)); !line.empty()) return line;
    start = at + separator.size();
  }
  // Handles the text after the last line break, or the whole text when there is none.
  return consider(card_text.substr(start));
}

}  // namespace

CardFields _extract_card_fields(std::string_view card_text, std::string_view name) {
  const std::string valid = repair_utf8(card_text, Utf8Repair::replace_each_broken_character);
  return {extract_emails(valid), extract_phones(valid), extract_address(valid, name)};
}

}  // namespace ft
