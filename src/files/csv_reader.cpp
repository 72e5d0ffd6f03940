/*
 * Turns CSV text into records, or into one flat list of cells with rows of equal width.
 * for_each_csv_record drops a byte-order mark, rejects invalid UTF-8, then pulls records from a
 * RecordParser one at a time and hands those that are not blank to a callback. csv_values builds
 * on it and adds the width rule. The parser keeps its offset and line count from one record to the
 * next.
 */
#include "files/csv_reader.h"

#include "core/utf8.h"
#include "files/file_bytes.h"
#include "files/file_error.h"
#include "files/list_limits.h"

namespace ft {

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// Lines count from 1, and \r\n counts once, at its \n: for "a\r\nb" and offset 3 the result is 2.
// A lone \r also counts.
std::size_t line_number_at(std::string_view text, std::size_t offset) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= offset || text[i + 1] != '\n'))) ++line;
  }
  return line;
}

// Reads one record from `offset`, leaving `offset` after its line break.
class RecordParser {
 public:
  RecordParser(std::string_view text, const std::filesystem::path& path) : text_(text), path_(path) {}

  bool at_end() const { return offset_ >= text_.size(); }
  std::size_t line() const { return line_; }

  // The fields of the next record; empty for a blank line (nothing, or only spaces and tabs).
  std::vector<std::string> next() {
    std::vector<std::string> fields;
    // Looks ahead without moving offset_: when the line has content, parsing starts again at
    // offset_, so leading spaces stay in the first field.
    const std::size_t content = text_.find_first_not_of(" \t", offset_);
    if (content == std::string_view::npos) {
      offset_ = text_.size();
      return fields;
    }
    if (text_[content] == '\n' || text_[content] == '\r') {
      offset_ = content;
      skip_line_break();
      return fields;
    }
    const std::size_t record_line = line_;
    std::string field;
    bool quoted = false, at_field_start = true;
    while (offset_ < text_.size()) {
      const char c = text_[offset_];
      if (quoted) {
        if (c == '"') {
          // A doubled quote inside quotes stands for one, so "a""b" yields a"b; a single one ends
          // the quoted part.
          if (offset_ + 1 < text_.size() && text_[offset_ + 1] == '"') {
            append(field, '"');
            offset_ += 2;
          } else {
            quoted = false;
            ++offset_;
          }
        } else {
          // Breaks inside quotes stay in the field but must still advance line_, or later records
          // would report wrong lines. The \r of a \r\n is passed over because its \n is counted
          // next.
          if (c == '\n' || (c == '\r' && !(offset_ + 1 < text_.size() && text_[offset_ + 1] == '\n'))) ++line_;
          append(field, c);
          ++offset_;
        }
      } else if (c == '"' && at_field_start) {
        // Quoting opens only at the start of a field; text after the closing quote joins the field.
        quoted = true;
        at_field_start = false;
        ++offset_;
      } else if (c == ',') {
        fields.push_back(std::move(field));
        // A moved-from string has unspecified content, so it is cleared before reuse.
        field.clear();
        at_field_start = true;
        ++offset_;
      } else if (at_line_break()) {
        skip_line_break();
        break;
      } else {
        append(field, c);
        at_field_start = false;
        ++offset_;
      }
    }
    if (quoted) {
      throw UnreadableFile(read_failure(
          path_, "the quoted field that starts on line " + std::to_string(record_line) + " is never closed"));
    }
    // No comma follows the last field, so it is added here: "a," gives two fields, the second
    // empty.
    fields.push_back(std::move(field));
    return fields;
  }

 private:
  // A field stops growing once it is longer than any cell can be; the list is refused then.
  void append(std::string& field, char c) const {
    if (field.size() == MAX_VALUE_BYTES) refuse_long_value(path_);
    field += c;
  }

  bool at_line_break() const { return offset_ < text_.size() && (text_[offset_] == '\n' || text_[offset_] == '\r'); }

  // Must be called with offset_ on a \r or \n.
  void skip_line_break() {
    if (text_[offset_] == '\r' && offset_ + 1 < text_.size() && text_[offset_ + 1] == '\n') ++offset_;
    ++offset_;
    ++line_;
  }

  std::string_view text_;
  // Held by reference, and text_ is a view, so both sources must outlive the parser.
  const std::filesystem::path& path_;
  std::size_t offset_ = 0;
  std::size_t line_ = 1;
};

}  // namespace

void for_each_csv_record(std::string_view bytes, const std::filesystem::path& path,
                         const std::function<void(std::size_t line, std::vector<std::string>& fields)>& take) {
  if (bytes.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK) bytes.remove_prefix(BYTE_ORDER_MARK.size());
  // The whole text is checked before the first record is handed over; an unclosed quote, by
  // contrast, is found only after earlier records were taken.
  if (const std::size_t invalid = first_invalid_utf8(bytes); invalid < bytes.size()) {
    throw UnreadableFile(read_failure(path, "it is not UTF-8 text (line " +
                                                std::to_string(line_number_at(bytes, invalid)) +
                                                "); save it as CSV UTF-8 and try again"));
  }
  RecordParser parser(bytes, path);
  while (!parser.at_end()) {
    // Read before next(), which moves the count past the record.
    const std::size_t line = parser.line();
    std::vector<std::string> fields = parser.next();
    if (!fields.empty()) take(line, fields);
  }
}

std::vector<std::string> csv_values(std::string_view bytes, const std::filesystem::path& path) {
  std::vector<std::string> values;
  std::size_t width = 0, first_line = 0;
  for_each_csv_record(bytes, path, [&](std::size_t line, std::vector<std::string>& fields) {
    // Width 0 means no record yet, since each one handed over has at least one field.
    if (width == 0) {
      width = fields.size();
      first_line = line;
    } else if (fields.size() > width) {
      throw UnreadableFile(read_failure(path, "line " + std::to_string(line) + " has " + std::to_string(fields.size()) +
                                                  " fields, but line " + std::to_string(first_line) + " has " +
                                                  std::to_string(width)));
    }
    // With a width of 3, the line "a,b" becomes a, b and an empty cell.
    fields.resize(width);
    for (auto& field : fields) values.push_back(std::move(field));
  });
  return values;
}

}  // namespace ft
