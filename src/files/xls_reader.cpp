#include "files/xls_reader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "files/biff_records.h"
#include "files/cell_text.h"
#include "files/code_page_text.h"
#include "files/compound_file.h"
#include "files/file_bytes.h"
#include "files/file_error.h"
#include "files/list_limits.h"
#include "files/number_format.h"
#include "files/text_table.h"
#include "files/workbook_refusal.h"

namespace ft {

namespace {

// Record types, as [MS-XLS] numbers them.
constexpr std::uint16_t BOF = 0x0809;
constexpr std::uint16_t BIFF2_BOF = 0x0009;
constexpr std::uint16_t BIFF3_BOF = 0x0209;
constexpr std::uint16_t BIFF4_BOF = 0x0409;
constexpr std::uint16_t END_OF_SUBSTREAM = 0x000A;
constexpr std::uint16_t FILEPASS = 0x002F;
constexpr std::uint16_t CODEPAGE = 0x0042;
constexpr std::uint16_t DATEMODE = 0x0022;
constexpr std::uint16_t FORMAT = 0x041E;
constexpr std::uint16_t EXTENDED_FORMAT = 0x00E0;
constexpr std::uint16_t BOUNDSHEET = 0x0085;
constexpr std::uint16_t SHARED_STRINGS = 0x00FC;
constexpr std::uint16_t LABEL_SST = 0x00FD;
constexpr std::uint16_t LABEL = 0x0204;
constexpr std::uint16_t RICH_STRING = 0x00D6;
constexpr std::uint16_t NUMBER = 0x0203;
constexpr std::uint16_t RK = 0x027E;
constexpr std::uint16_t MULRK = 0x00BD;
constexpr std::uint16_t FORMULA = 0x0006;
constexpr std::uint16_t FORMULA_STRING = 0x0207;
constexpr std::uint16_t SHARED_FORMULA = 0x04BC;
constexpr std::uint16_t ARRAY_FORMULA = 0x0221;
constexpr std::uint16_t DATA_TABLE = 0x0236;
constexpr std::uint16_t BOOLERR = 0x0205;

constexpr std::uint16_t BIFF5_VERSION = 0x0500;
constexpr std::uint16_t BIFF8_VERSION = 0x0600;
constexpr std::uint16_t WORKBOOK_GLOBALS = 0x0005;
constexpr std::uint16_t WORKSHEET = 0x0010;
constexpr std::uint8_t WORKSHEET_SHEET_TYPE = 0;
constexpr std::uint16_t WINDOWS_WESTERN = 1252;

// A formula's cached result is a number unless its last two bytes are these; then its first byte
// says what it is.
constexpr std::uint16_t NON_NUMBER_RESULT = 0xFFFF;
constexpr std::uint8_t TEXT_RESULT = 0;
constexpr std::uint8_t BOOLEAN_RESULT = 1;

// Excel keeps at most 64,000 cell formats in a workbook.
constexpr std::size_t MAX_STYLES = 65'536;

// The number of an RK value: a 30-bit integer or the top 30 bits of a double, either perhaps
// divided by 100.
double rk_number(std::uint32_t rk) {
  double value = 0;
  if (rk & 0x02) {
    value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    value = std::bit_cast<double>(static_cast<std::uint64_t>(rk & 0xFFFFFFFC) << 32);
  }
  return (rk & 0x01) ? value / 100 : value;
}

class XlsReader {
 public:
  XlsReader(const std::filesystem::path& path, std::string stream) : path_(path), stream_(std::move(stream)) {}

  std::vector<std::string> first_sheet_values() {
    // A stream without globals is a lone worksheet.
    return read_sheet(read_globals().value_or(0));
  }

 private:
  // A cell names its text in texts_, so that a shared string named by many cells is held once
  // until the values are handed out.
  struct Cell {
    std::uint32_t row, column;
    std::size_t text;
  };
  struct Position {
    std::uint16_t row, column;
  };

  [[noreturn]] void refuse_damaged(std::string_view detail) const { refuse_damaged_workbook(path_, detail); }

  // The substream type of a BOF record; refuses the formats before BIFF5.
  std::uint16_t substream_of(const BiffRecord& record, std::string_view where) const {
    if (record.type == BIFF2_BOF || record.type == BIFF3_BOF || record.type == BIFF4_BOF) {
      refuse_older_workbook(path_);
    }
    BiffCursor cursor(record.pieces);
    std::uint16_t version = 0, substream = 0;
    if (record.type != BOF || !cursor.u16(version) || !cursor.u16(substream)) {
      refuse_damaged(std::string(where) + " does not begin with a BOF record");
    }
    return substream;
  }

  // The BIFF version of the workbook, which the first BOF record gives for all its substreams.
  // Some writers leave the version out; the length of the record tells BIFF8 from BIFF5.
  static bool is_biff8(const BiffRecord& bof) {
    BiffCursor cursor(bof.pieces);
    std::uint16_t version = 0;
    cursor.u16(version);
    return version == BIFF8_VERSION || (version != BIFF5_VERSION && bof.pieces.front().size() >= 16);
  }

  // Reads the workbook globals: the text and number settings, the shared strings, and where the
  // first worksheet begins. Nothing when the stream holds a lone worksheet without globals.
  std::optional<std::size_t> read_globals() {
    code_page_.emplace(WINDOWS_WESTERN);
    BiffRecords records(stream_, 0);
    BiffRecord record;
    if (!records.next(record)) refuse_damaged("its workbook stream is empty");
    const std::uint16_t substream = substream_of(record, "its workbook stream");
    biff8_ = is_biff8(record);
    if (substream == WORKSHEET) return std::nullopt;
    if (substream != WORKBOOK_GLOBALS) refuse_damaged("its workbook stream does not begin with the workbook globals");
    std::optional<std::size_t> first_sheet;
    std::vector<std::uint16_t> style_formats;
    std::map<std::uint16_t, std::string> custom_formats;
    while (records.next(record) && record.type != END_OF_SUBSTREAM) {
      BiffCursor cursor(record.pieces);
      std::uint16_t word = 0;
      switch (record.type) {
        case FILEPASS:
          refuse_protected_workbook(path_);
        case CODEPAGE:
          if (cursor.u16(word)) code_page_.emplace(word);
          break;
        case DATEMODE:
          if (cursor.u16(word)) date1904_ = word == 1;
          break;
        case FORMAT:
          if (std::string code; cursor.u16(word) && read_text(cursor, biff8_ ? 2 : 1, code)) {
            custom_formats[word] = std::move(code);
          }
          break;
        case EXTENDED_FORMAT:
          if (style_formats.size() < MAX_STYLES && cursor.skip(2) && cursor.u16(word)) style_formats.push_back(word);
          break;
        case BOUNDSHEET:
          if (!first_sheet) first_sheet = worksheet_offset(cursor);
          break;
        case SHARED_STRINGS:
          if (biff8_ && texts_.size() == 0) read_shared_strings(cursor);
          break;
        default:
          break;
      }
    }
    if (records.truncated()) refuse_damaged("a record of its workbook globals runs beyond its workbook stream");
    if (!first_sheet) throw UnreadableFile(read_failure(path_, "the workbook has no worksheet"));
    for (const std::uint16_t format : style_formats) {
      const auto custom = custom_formats.find(format);
      style_kinds_.push_back(kind_of_format(format, custom == custom_formats.end() ? "" : custom->second));
    }
    return first_sheet;
  }

  // Where a BOUNDSHEET's sheet begins, if it is a worksheet (not a chart, macro or module sheet).
  static std::optional<std::size_t> worksheet_offset(BiffCursor& cursor) {
    std::uint32_t offset = 0;
    std::uint8_t visibility = 0, type = 0;
    if (!cursor.u32(offset) || !cursor.byte(visibility) || !cursor.byte(type) || type != WORKSHEET_SHEET_TYPE) {
      return std::nullopt;
    }
    return offset;
  }

  // A text whose character count takes `count_bytes` bytes: Unicode in BIFF8, the code page's in BIFF5.
  bool read_text(BiffCursor& cursor, std::size_t count_bytes, std::string& text) const {
    if (biff8_) return cursor.unicode_string(count_bytes, text);
    std::size_t count = 0;
    std::string bytes;
    if (!cursor.count(count_bytes, count)) return false;
    if (!cursor.bytes(count, bytes)) return false;
    text = code_page_->to_utf8(bytes);
    return true;
  }

  // The shared strings, read until the table's count or the end of its records, whichever comes
  // first: a string cut short ends the table, and cells naming a later one stay empty.
  void read_shared_strings(BiffCursor& cursor) {
    std::uint32_t count = 0;
    if (!cursor.skip(4) || !cursor.u32(count)) return;
    for (std::uint32_t index = 0; index < count; ++index) {
      std::string text;
      if (!cursor.unicode_string(2, text)) break;
      texts_.add(text);
    }
    shared_string_count_ = texts_.size();
  }

  std::vector<std::string> read_sheet(std::size_t offset) {
    BiffRecords records(stream_, offset);
    BiffRecord record;
    if (!records.next(record)) refuse_damaged("its first worksheet lies beyond its workbook stream");
    if (substream_of(record, "its first worksheet") != WORKSHEET)
      refuse_damaged("its first worksheet does not begin where the workbook says");
    // Charts and other objects are substreams of their own inside the worksheet.
    std::size_t depth = 1;
    while (depth > 0 && records.next(record)) {
      if (record.type == BOF) {
        ++depth;
      } else if (record.type == END_OF_SUBSTREAM) {
        --depth;
      } else if (depth == 1) {
        if (record.type == FORMULA_STRING && text_formula_) {
          BiffCursor cursor(record.pieces);
          if (std::string text; read_text(cursor, 2, text)) add_text(text_formula_->row, text_formula_->column, text);
        }
        // The text of a formula follows it, perhaps after the formula's shared or array definition.
        if (record.type != SHARED_FORMULA && record.type != ARRAY_FORMULA && record.type != DATA_TABLE) {
          text_formula_.reset();
        }
        read_cell(record);
      }
    }
    if (records.truncated()) refuse_damaged("a record of its first worksheet runs beyond its workbook stream");
    const auto position = [](const Cell& a, const Cell& b) {
      return a.row != b.row ? a.row < b.row : a.column < b.column;
    };
    if (!std::is_sorted(cells_.begin(), cells_.end(), position)) {
      std::stable_sort(cells_.begin(), cells_.end(), position);
    }
    std::vector<std::string> values;
    values.reserve(cells_.size());
    for (const auto& cell : cells_) values.emplace_back(texts_[cell.text]);
    return values;
  }

  // Adds the cell of a cell record; a record too short for its cell adds nothing.
  void read_cell(const BiffRecord& record) {
    BiffCursor cursor(record.pieces);
    std::uint16_t row = 0, column = 0, style = 0;
    if (!cursor.u16(row) || !cursor.u16(column)) return;
    if (record.type == MULRK) {
      // Style and RK value pairs for the columns from `column` on, then the last column's number.
      std::uint32_t rk = 0;
      std::size_t pairs = 0;
      for (const auto piece : record.pieces) pairs += piece.size();
      pairs = pairs >= 6 ? (pairs - 6) / 6 : 0;
      for (std::size_t i = 0; i < pairs && cursor.u16(style) && cursor.u32(rk); ++i) {
        add_number(row, static_cast<std::uint32_t>(column + i), style, rk_number(rk));
      }
      return;
    }
    if (!cursor.u16(style)) return;
    std::uint32_t index = 0, rk = 0;
    double number = 0;
    std::string text;
    switch (record.type) {
      case LABEL_SST:
        if (cursor.u32(index) && index < shared_string_count_) add_cell(row, column, index);
        break;
      case LABEL:
      case RICH_STRING:
        if (read_text(cursor, 2, text)) add_text(row, column, text);
        break;
      case NUMBER:
        if (cursor.f64(number)) add_number(row, column, style, number);
        break;
      case RK:
        if (cursor.u32(rk)) add_number(row, column, style, rk_number(rk));
        break;
      case BOOLERR:
        add_boolean_or_error(cursor, row, column);
        break;
      case FORMULA:
        read_formula_result(cursor, row, column, style);
        break;
      default:
        break;
    }
  }

  // A formula's cached result: a number, a boolean, or a text that the next STRING record holds;
  // an error or an empty text gives nothing.
  void read_formula_result(BiffCursor& cursor, std::uint16_t row, std::uint16_t column, std::uint16_t style) {
    double result = 0;
    if (!cursor.f64(result)) return;
    const auto bits = std::bit_cast<std::uint64_t>(result);
    const auto kind = static_cast<std::uint8_t>(bits);
    if (bits >> 48 != NON_NUMBER_RESULT) {
      add_number(row, column, style, result);
    } else if (kind == TEXT_RESULT) {
      text_formula_ = Position{row, column};
    } else if (kind == BOOLEAN_RESULT) {
      add_text(row, column, (bits >> 16 & 0xFF) != 0 ? "TRUE" : "FALSE");
    }
  }

  void add_boolean_or_error(BiffCursor& cursor, std::uint16_t row, std::uint16_t column) {
    std::uint8_t value = 0, is_error = 0;
    if (cursor.byte(value) && cursor.byte(is_error) && !is_error) add_text(row, column, value ? "TRUE" : "FALSE");
  }

  void add_number(std::uint16_t row, std::uint32_t column, std::uint16_t style, double number) {
    const NumberKind kind = style < style_kinds_.size() ? style_kinds_[style] : NumberKind::number;
    add_text(row, column,
             kind == NumberKind::number ? number_text(number)
                                        : date_text(number, date1904_, kind == NumberKind::time && number < 1));
  }

  void add_text(std::uint16_t row, std::uint32_t column, std::string_view text) {
    if (text.empty()) return;
    check_value_length(text, path_);
    add_cell(row, column, texts_.add(text));
  }

  void add_cell(std::uint16_t row, std::uint32_t column, std::size_t text) {
    const std::size_t size = texts_[text].size();
    if (size == 0) return;
    // Many cells may name one long shared string; each copy counts, as each is handed out.
    if (text < shared_string_count_) check_value_length(texts_[text], path_);
    text_bytes_ += size;
    if (text_bytes_ > MAX_WORKSHEET_TEXT_BYTES) refuse_large_worksheet(path_);
    cells_.push_back({row, column, text});
  }

  const std::filesystem::path& path_;
  const std::string stream_;
  bool biff8_ = true;
  bool date1904_ = false;
  std::optional<CodePageText> code_page_;
  std::vector<NumberKind> style_kinds_;
  // The shared strings, then the cells' own texts.
  TextTable texts_;
  std::size_t shared_string_count_ = 0;
  std::vector<Cell> cells_;
  std::size_t text_bytes_ = 0;
  // The cell of a formula whose text result the next STRING record holds.
  std::optional<Position> text_formula_;
};

}  // namespace

std::vector<std::string> xls_values(const std::filesystem::path& path) {
  std::string stream;
  {
    const CompoundFile file(path);
    if (file.stream({"EncryptedPackage"})) refuse_protected_workbook(path);
    auto workbook = file.stream({"Workbook", "Book"});
    if (!workbook) refuse_foreign_file(path, "its compound file holds no workbook stream");
    stream = std::move(*workbook);
  }
  return XlsReader(path, std::move(stream)).first_sheet_values();
}

}  // namespace ft
