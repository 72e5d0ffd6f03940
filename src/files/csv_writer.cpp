/*
 * Writes a header and the rows pulled from a callback as CSV text, gathered in a buffer that goes
 * to the output file in large pieces. append_line builds each line from append_field, which
 * repairs, prefixes and quotes a single value.
 */
#include "files/csv_writer.h"

#include <string>

#include "core/utf8.h"
#include "files/spreadsheet_formula.h"

namespace ft {

namespace {

#ifdef _WIN32
constexpr std::string_view LINE_END = "\r\n";
#else
constexpr std::string_view LINE_END = "\n";
#endif
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
constexpr std::size_t FLUSH_THRESHOLD = 1 << 20;

void append_field(std::string& out, std::string_view stored) {
  std::string text = repair_utf8(stored, Utf8Repair::replace_each_broken_character);
  // The apostrophe goes in before the quoting test, so it lands inside the quotes when the field
  // needs them.
  if (reads_as_formula(text)) text.insert(0, 1, '\'');
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void append_line(std::string& out, const std::vector<std::string>& fields) {
  // A line of one empty field would read back as a blank line, which readers skip.
  if (fields.size() == 1 && fields[0].empty()) {
    out += "\"\"";
  } else {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) out += ',';
      append_field(out, fields[i]);
    }
  }
  out += LINE_END;
}

}  // namespace

void write_csv(const std::vector<std::string>& columns, const NextRow& next_row, OutputFile& file) {
  std::string buffer(BYTE_ORDER_MARK);
  append_line(buffer, columns);
  std::vector<std::string> fields(columns.size());
  std::vector<Value> row;
  while (next_row(row)) {
    // Lines are as wide as the header: a short row gets empty fields, and cells past the last
    // column are left out.
    for (std::size_t i = 0; i < fields.size(); ++i) fields[i] = i < row.size() ? value_text(row[i]) : std::string();
    append_line(buffer, fields);
    if (buffer.size() >= FLUSH_THRESHOLD) {
      file.write(buffer);
      buffer.clear();
    }
  }
  // Writes what is still below the threshold; with no rows that is the mark and the header.
  file.write(buffer);
}

}  // namespace ft
