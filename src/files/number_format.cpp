/*
 * Sorts a number format into date, time or plain number. The id decides first; for other ids the
 * format code is scanned for date and time letters, and a date outweighs a time.
 */
#include "files/number_format.h"

#include <cctype>
#include <cstring>

namespace ft {

NumberKind kind_of_format(unsigned id, std::string_view code) {
  if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58)) return NumberKind::date;
  if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47)) return NumberKind::time;
  if (code.empty()) return NumberKind::number;
  bool date = false, time = false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(code[i])));
    if (c == ';') break;  // only the first section decides
    // Letters in quoted text are not format letters, so the scan jumps to the closing quote;
    // without one it ends.
    if (c == '"') {
      i = code.find('"', i + 1);
      if (i == std::string_view::npos) break;
    } else if (c == '\\' || c == '_' || c == '*') {
      // The next character is a literal, a padding width or a fill, so it must not count as a
      // letter.
      ++i;
    } else if (c == '[') {
      const auto close = code.find(']', i);
      const auto inside = code.substr(i + 1, close == std::string_view::npos ? 0 : close - i - 1);
      // "[h]:mm" sets time here, so its later "m" does not make it a date.
      if (!inside.empty() && std::strchr("hHmMsS", inside[0])) time = true;
      if (close == std::string_view::npos) break;
      i = close;
    } else if (c == 'y' || c == 'd') {
      date = true;
    } else if (c == 'h' || c == 's') {
      time = true;
    } else if (c == 'm') {
      date = date || !time;  // "m" is a month unless it follows hours
    }
  }
  // "yyyy-mm-dd hh:mm" sets both flags and is a date.
  if (date) return NumberKind::date;
  return time ? NumberKind::time : NumberKind::number;
}

}  // namespace ft
