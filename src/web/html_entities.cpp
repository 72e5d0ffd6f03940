#include "web/html_entities.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "core/utf8.h"

namespace ft {

namespace {

struct NamedReference {
  std::string_view name;
  std::string_view value;
};

#include "web/html_entity_table.inc"

// The longest name in the table, its ";" included.
constexpr std::size_t LONGEST_NAME = 32;
constexpr char32_t MAX_CODE_POINT = 0x10FFFF;

// The standard's replacements for numeric references to 0x80 to 0x9F (Windows-1252).
constexpr std::array<char32_t, 32> C1_REPLACEMENTS = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_alnum(char c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int digit_value(char c, bool hex) {
  if (is_ascii_digit(c)) return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

const NamedReference* find_named(std::string_view name) {
  auto end = std::end(NAMED_REFERENCES);
  auto found = std::lower_bound(std::begin(NAMED_REFERENCES), end, name,
                                [](const NamedReference& entry, std::string_view key) { return entry.name < key; });
  return (found != end && found->name == name) ? found : nullptr;
}

char32_t numeric_replacement(char32_t value) {
  if (value == 0 || value > MAX_CODE_POINT || (value >= 0xD800 && value <= 0xDFFF)) return 0xFFFD;
  if (value >= 0x80 && value <= 0x9F) return C1_REPLACEMENTS[value - 0x80];
  return value;
}

struct NumericReference {
  char32_t value = 0;  // saturated at MAX_CODE_POINT + 1: every value past it is replaced all the same
  std::size_t digits_end = 0;
  bool has_digits = false;
};

// The digits of the numeric reference whose "#" is at text[at].
NumericReference read_numeric(std::string_view text, std::size_t at) {
  std::size_t i = at + 1;
  const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
  if (hex) ++i;
  const std::size_t digits_start = i;
  const char32_t base = hex ? 16 : 10;
  NumericReference reference;
  for (; i < text.size(); ++i) {
    const int digit = digit_value(text[i], hex);
    if (digit < 0) break;
    reference.value = std::min<char32_t>(reference.value * base + static_cast<char32_t>(digit), MAX_CODE_POINT + 1);
  }
  reference.digits_end = i;
  reference.has_digits = i != digits_start;
  return reference;
}

// Decodes the numeric reference whose "#" is at text[at]; returns the length consumed from
// the "#" on, or 0 when no digits follow.
std::size_t decode_numeric(std::string_view text, std::size_t at, std::string& out) {
  const NumericReference reference = read_numeric(text, at);
  if (!reference.has_digits) return 0;
  std::size_t i = reference.digits_end;
  if (i < text.size() && text[i] == ';') ++i;
  append_utf8(out, numeric_replacement(reference.value));
  return i - at;
}

// Decodes the named reference starting at text[at]; returns the length consumed, or 0.
std::size_t decode_named(std::string_view text, std::size_t at, std::string& out) {
  std::size_t run = 0;
  while (at + run < text.size() && run < LONGEST_NAME && is_ascii_alnum(text[at + run])) ++run;
  if (run == 0) return 0;
  if (at + run < text.size() && text[at + run] == ';') {
    if (const NamedReference* entry = find_named(text.substr(at, run + 1))) {
      out += entry->value;
      return run + 1;
    }
  }
  // Only the legacy names stand in the table without ";"; the longest one that fits wins.
  for (std::size_t length = run; length > 0; --length) {
    if (const NamedReference* entry = find_named(text.substr(at, length))) {
      out += entry->value;
      return length;
    }
  }
  return 0;
}

}  // namespace

std::string decode_html_references(std::string_view text) {
  std::size_t ampersand = text.find('&');
  if (ampersand == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t copied_to = 0;
  while (ampersand != std::string_view::npos) {
    out.append(text.substr(copied_to, ampersand - copied_to));
    std::size_t after = ampersand + 1;
    std::size_t consumed = 0;
    if (after < text.size()) {
      consumed = text[after] == '#' ? decode_numeric(text, after, out) : decode_named(text, after, out);
    }
    if (consumed == 0) out += '&';
    copied_to = after + consumed;
    ampersand = text.find('&', copied_to);
  }
  out.append(text.substr(copied_to));
  return out;
}

std::string with_numeric_references_in_range(std::string_view markup) {
  std::string out;
  std::size_t copied = 0;
  for (std::size_t at = markup.find("&#"); at != std::string_view::npos; at = markup.find("&#", at + 1)) {
    const NumericReference reference = read_numeric(markup, at + 1);
    if (reference.value <= MAX_CODE_POINT) continue;
    out.append(markup.substr(copied, at - copied));
    // Closed with ";", so that letters after the reference are never read as more hex digits.
    out += "&#xFFFD;";
    copied = reference.digits_end;
    if (copied < markup.size() && markup[copied] == ';') ++copied;
  }
  if (copied == 0) return std::string(markup);
  out.append(markup.substr(copied));
  return out;
}

}  // namespace ft
