#include "files/xlsx_reader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <pugixml.hpp>

#include "core/utf8.h"
#include "files/cell_text.h"
#include "files/file_bytes.h"
#include "files/file_error.h"
#include "files/list_limits.h"
#include "files/number_format.h"
#include "files/text_table.h"
#include "files/xml_stream.h"
#include "files/zip_archive.h"

namespace ft {

namespace {

// Workbooks may put their elements in a prefixed namespace ("x:row"), so names are compared
// without the prefix.
std::string_view local_name(const char* name) {
  std::string_view text(name);
  const auto colon = text.find(':');
  return colon == std::string_view::npos ? text : text.substr(colon + 1);
}

pugi::xml_node child_named(pugi::xml_node parent, std::string_view name) {
  for (pugi::xml_node child : parent.children()) {
    if (child.type() == pugi::node_element && local_name(child.name()) == name) return child;
  }
  return {};
}

template <class Visit>
void for_each_child_named(pugi::xml_node parent, std::string_view name, Visit visit) {
  for (pugi::xml_node child : parent.children()) {
    if (child.type() == pugi::node_element && local_name(child.name()) == name) visit(child);
  }
}

// The relationship id of a <sheet>: the attribute "id" in the relationships namespace, whatever its prefix.
const char* relationship_id(pugi::xml_node sheet) {
  for (pugi::xml_attribute attribute : sheet.attributes()) {
    const std::string_view name = attribute.name();
    if (name.find(':') != std::string_view::npos && local_name(attribute.name()) == "id") return attribute.value();
  }
  return "";
}

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Resolves a relationship target against the folder of the part that names it.
std::string resolve_part(std::string_view folder, std::string_view target) {
  std::string joined = target.starts_with('/')
                           ? std::string(target.substr(1))
                           : (folder.empty() ? "" : std::string(folder) + "/") + std::string(target);
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (start <= joined.size()) {
    std::size_t end = joined.find('/', start);
    if (end == std::string::npos) end = joined.size();
    const std::string segment = joined.substr(start, end - start);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::string part;
  for (const auto& segment : segments) part += (part.empty() ? "" : "/") + segment;
  return part;
}

std::string folder_of(std::string_view part) {
  const auto slash = part.rfind('/');
  return slash == std::string_view::npos ? "" : std::string(part.substr(0, slash));
}

std::string relationships_part_of(std::string_view part) {
  const auto slash = part.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? part : part.substr(slash + 1);
  const std::string folder = folder_of(part);
  return (folder.empty() ? "" : folder + "/") + "_rels/" + std::string(name) + ".rels";
}

constexpr std::size_t EXCEL_ESCAPE_LENGTH = 7;  // _xHHHH_

// The UTF-16 code unit of the "_xHHHH_" escape at `at`, or nothing when there is none.
std::optional<char32_t> excel_escape_at(std::string_view text, std::size_t at) {
  unsigned unit = 0;
  if (at + EXCEL_ESCAPE_LENGTH > text.size() || text.compare(at, 2, "_x") != 0 || text[at + 6] != '_' ||
      std::from_chars(text.data() + at + 2, text.data() + at + 6, unit, 16).ptr != text.data() + at + 6) {
    return std::nullopt;
  }
  return unit;
}

bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// "_x000D_" and the like stand for characters that XML cannot carry as they are. The escapes
// count UTF-16 code units: a surrogate pair of two escapes is one character, and a lone
// surrogate, which no UTF-8 text can hold, reads as U+FFFD.
std::string unescape_excel(std::string text) {
  if (text.find("_x") == std::string::npos) return text;
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto unit = excel_escape_at(text, i);
    if (!unit) {
      out += text[i++];
      continue;
    }
    i += EXCEL_ESCAPE_LENGTH;
    char32_t code_point = *unit;
    if (is_high_surrogate(*unit)) {
      const auto low = excel_escape_at(text, i);
      if (low && is_low_surrogate(*low)) {
        code_point = 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00);
        i += EXCEL_ESCAPE_LENGTH;
      }
    }
    if (is_high_surrogate(code_point) || is_low_surrogate(code_point)) code_point = U'\uFFFD';
    append_utf8(out, code_point);
  }
  return out;
}

// The text of a string item (a <si> or an <is>, where the stream is): its <t>, or the <t> of every
// rich-text run, leaving out phonetic hints. Runs nested in runs are walked without recursion, so
// no depth of nesting can exhaust the stack; a text longer than any cell can hold is refused as
// soon as it is.
std::string string_item_text(XmlStream& xml, const std::filesystem::path& path) {
  std::string text;
  if (xml.empty_element()) return text;
  const int item_depth = xml.depth();
  while (xml.next() && !xml.at_end_of(item_depth)) {
    if (!xml.at_element() || xml.local_name() == "r") continue;  // runs are entered, however deep
    const bool is_text = xml.local_name() == "t";
    std::string part = xml.finish_element();
    if (is_text) {
      text += part;
      if (text.size() > MAX_VALUE_BYTES) refuse_long_value(path);
    }
  }
  return unescape_excel(std::move(text));
}

class XlsxReader {
 public:
  explicit XlsxReader(const std::filesystem::path& path) : path_(path), archive_(path) {}

  std::vector<std::string> first_sheet_values() {
    const std::string workbook_part = office_document_part();
    XmlPart workbook;
    load(workbook, workbook_part, true);
    const pugi::xml_node workbook_root = child_named(workbook.document, "workbook");
    const auto workbook_properties = child_named(workbook_root, "workbookPr");
    const std::string date_system = workbook_properties.attribute("date1904").as_string();
    date1904_ = date_system == "1" || date_system == "true";

    const auto relationships = read_relationships(workbook_part);
    const pugi::xml_node first_sheet = child_named(child_named(workbook_root, "sheets"), "sheet");
    if (!first_sheet) fail("the workbook has no worksheet");
    const auto sheet = relationships.find(relationship_id(first_sheet));
    if (sheet == relationships.end()) fail("the workbook is damaged (its first worksheet cannot be found)");
    for (const auto& [id, relationship] : relationships) {
      if (ends_with(relationship.type, "/sharedStrings")) read_shared_strings(relationship.part);
      if (ends_with(relationship.type, "/styles")) read_styles(relationship.part);
    }
    shared_string_count_ = texts_.size();
    return sheet_values(sheet->second.part);
  }

 private:
  struct Relationship {
    std::string type, part;
  };
  // A cell names its text in texts_, so that a shared string named by many cells is held once
  // until the values are handed out.
  struct Cell {
    std::uint32_t row, column;
    std::size_t text;
  };

  [[noreturn]] void fail(const std::string& reason) const { throw UnreadableFile(read_failure(path_, reason)); }

  // A parsed part; the document's texts point into `content`, so the part is held only once.
  struct XmlPart {
    std::string content;
    pugi::xml_document document;
  };

  // Loads a part of the archive; a part that is missing is an empty document unless `required`.
  void load(XmlPart& xml, const std::string& part, bool required) const {
    auto content = archive_.read(part, MAX_WORKBOOK_INDEX_PART_BYTES);
    if (!content) {
      if (required) fail("the workbook is damaged (it has no " + part + ")");
      return;
    }
    xml.content = std::move(*content);
    const auto result = xml.document.load_buffer_inplace(xml.content.data(), xml.content.size(),
                                                         pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!result) fail("the workbook is damaged (" + part + ": " + result.description() + ")");
  }

  std::map<std::string, Relationship> read_relationships(const std::string& part) const {
    XmlPart relationships_part;
    load(relationships_part, relationships_part_of(part), false);
    std::map<std::string, Relationship> relationships;
    for_each_child_named(
        child_named(relationships_part.document, "Relationships"), "Relationship", [&](pugi::xml_node node) {
          relationships[node.attribute("Id").as_string()] = {
              node.attribute("Type").as_string(), resolve_part(folder_of(part), node.attribute("Target").as_string())};
        });
    return relationships;
  }

  std::string office_document_part() const {
    for (const auto& [id, relationship] : read_relationships("")) {
      if (ends_with(relationship.type, "/officeDocument")) return relationship.part;
    }
    return "xl/workbook.xml";
  }

  void read_shared_strings(const std::string& part) {
    auto entry = archive_.open(part, MAX_WORKBOOK_PART_BYTES);
    if (!entry) return;
    XmlStream xml(std::move(*entry), path_, part);
    for_each_top_child(xml, "sst", [&] {
      if (xml.local_name() == "si") {
        texts_.add(string_item_text(xml, path_));
      } else {
        xml.finish_element();
      }
    });
  }

  // Calls `visit` at each child element of the part's root element when that is named `root`.
  template <class Visit>
  static void for_each_top_child(XmlStream& xml, std::string_view root, Visit visit) {
    while (xml.next()) {
      if (!xml.at_element()) continue;
      if (xml.local_name() == root) {
        xml.for_each_child_element(visit);
      } else {
        xml.finish_element();
      }
    }
  }

  void read_styles(const std::string& part) {
    auto entry = archive_.open(part, MAX_WORKBOOK_PART_BYTES);
    if (!entry) return;
    XmlStream xml(std::move(*entry), path_, part);
    std::map<unsigned, std::string> custom_formats;
    std::vector<unsigned> style_formats;
    bool seen_formats = false, seen_styles = false;
    // Each list is read from its first element of that name only, and no further than a
    // spreadsheet's own number of formats: a cell naming a style beyond it shows a plain number.
    const auto read_list = [&](bool& seen, std::string_view item, auto take) {
      seen = true;
      std::size_t count = 0;
      xml.for_each_child_element([&] {
        if (xml.local_name() == item && count++ < MAX_STYLES) take();
        xml.finish_element();
      });
    };
    for_each_top_child(xml, "styleSheet", [&] {
      const auto name = xml.local_name();
      if (name == "numFmts" && !seen_formats) {
        read_list(seen_formats, "numFmt",
                  [&] { custom_formats[as_unsigned(xml.attribute("numFmtId"))] = xml.attribute("formatCode"); });
      } else if (name == "cellXfs" && !seen_styles) {
        read_list(seen_styles, "xf", [&] { style_formats.push_back(as_unsigned(xml.attribute("numFmtId"))); });
      } else {
        xml.finish_element();
      }
    });
    for (const unsigned id : style_formats) {
      const auto custom = custom_formats.find(id);
      style_kinds_.push_back(kind_of_format(id, custom == custom_formats.end() ? "" : custom->second));
    }
  }

  // A number attribute such as a style or format id; too large a number stays the largest, so it
  // names no style rather than wrapping around to one.
  static unsigned as_unsigned(const std::string& text) {
    const unsigned long number = std::strtoul(text.c_str(), nullptr, 10);
    return static_cast<unsigned>(std::min<unsigned long>(number, std::numeric_limits<unsigned>::max()));
  }

  // Where in texts_ the text of the <c> at the stream is, nothing for an empty cell; leaves the
  // stream at the cell's end.
  std::optional<std::size_t> cell_text(XmlStream& xml) {
    const std::string type_attribute = xml.attribute("t");
    std::string_view type = type_attribute;
    if (type.empty()) type = "n";
    const std::string style_attribute = xml.attribute("s");
    std::string value, inline_text;
    bool seen_value = false, seen_inline = false;
    xml.for_each_child_element([&] {
      const auto name = xml.local_name();
      if (name == "v" && !seen_value) {
        seen_value = true;
        value = xml.finish_element();
        if (value.size() > MAX_VALUE_BYTES) refuse_long_value(path_);
      } else if (name == "is" && !seen_inline) {
        seen_inline = true;
        inline_text = string_item_text(xml, path_);
      } else {
        xml.finish_element();
      }
    });
    if (type == "s") {
      // A shared-string cell without a value is an empty cell, as spreadsheet programs read it.
      if (value.empty()) return std::nullopt;
      char* end = nullptr;
      const unsigned long index = std::strtoul(value.c_str(), &end, 10);
      if (end == value.c_str() || index >= shared_string_count_) {
        fail("the workbook is damaged (a cell refers to a missing shared string)");
      }
      return index;
    }
    const std::string text = type == "inlineStr" ? inline_text : own_text(type, std::move(value), style_attribute);
    if (text.empty()) return std::nullopt;
    return texts_.add(text);
  }

  // The text of a cell that holds its value itself, as a spreadsheet shows it.
  std::string own_text(std::string_view type, std::string value, const std::string& style_attribute) const {
    if (type == "str") return unescape_excel(std::move(value));
    if (type == "b") return value == "1" ? "TRUE" : "FALSE";
    if (type == "e") return {};
    if (type == "d" || value.empty()) return value;
    char* end = nullptr;
    const double number = std::strtod(value.c_str(), &end);
    if (end == value.c_str()) return value;
    const unsigned style = as_unsigned(style_attribute);
    const NumberKind kind = style < style_kinds_.size() ? style_kinds_[style] : NumberKind::number;
    if (kind == NumberKind::number) return number_text(number);
    return date_text(number, date1904_, kind == NumberKind::time && number < 1);
  }

  std::vector<std::string> sheet_values(const std::string& part) {
    auto entry = archive_.open(part, MAX_WORKBOOK_PART_BYTES);
    if (!entry) fail("the workbook is damaged (it has no " + part + ")");
    XmlStream xml(std::move(*entry), path_, part);
    std::vector<Cell> cells;
    std::size_t row_index = 0, text_bytes = 0;
    bool seen_sheet_data = false;
    for_each_top_child(xml, "worksheet", [&] {
      if (xml.local_name() != "sheetData" || seen_sheet_data) {
        xml.finish_element();
        return;
      }
      seen_sheet_data = true;
      xml.for_each_child_element([&] {
        if (xml.local_name() != "row") {
          xml.finish_element();
          return;
        }
        row_index = row_number(xml.attribute("r"), row_index);
        std::size_t column = 0;
        xml.for_each_child_element([&] {
          if (xml.local_name() != "c") {
            xml.finish_element();
            return;
          }
          column = column_of(xml.attribute("r"), column);
          const auto text = cell_text(xml);
          const std::size_t text_size = text ? texts_[*text].size() : 0;
          // Many cells may name one long shared string; each copy counts, as each is handed out.
          text_bytes += text_size;
          if (text_bytes > MAX_WORKSHEET_TEXT_BYTES) refuse_large_worksheet(path_);
          if (text_size != 0) {
            cells.push_back({static_cast<std::uint32_t>(row_index), static_cast<std::uint32_t>(column), *text});
          }
          ++column;
        });
      });
    });
    const auto position = [](const Cell& a, const Cell& b) {
      return a.row != b.row ? a.row < b.row : a.column < b.column;
    };
    if (!std::is_sorted(cells.begin(), cells.end(), position)) std::stable_sort(cells.begin(), cells.end(), position);
    std::vector<std::string> values;
    values.reserve(cells.size());
    for (const auto& cell : cells) values.emplace_back(texts_[cell.text]);
    return values;
  }

  // The number of a <row>, or the one after `previous` when it names none. Numbers beyond the
  // last row of a worksheet are refused rather than let wrap around and reorder the list.
  std::size_t row_number(std::string_view text, std::size_t previous) const {
    if (text.empty()) return previous + 1;
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || number == 0 || number > MAX_ROWS) {
      fail("the workbook is damaged (a row is numbered " + std::string(text.substr(0, 40)) + ", outside 1 to " +
           std::to_string(MAX_ROWS) + ")");
    }
    return number;
  }

  // The zero-based column of a reference such as "AB12"; `next` when the cell names none.
  std::size_t column_of(std::string_view reference, std::size_t next) const {
    std::size_t column = 0, letters = 0;
    for (char c : reference) {
      if (c < 'A' || c > 'Z') break;
      column = column * 26 + static_cast<std::size_t>(c - 'A' + 1);
      if (column > MAX_COLUMNS) {
        fail("the workbook is damaged (a cell reference names a column beyond " + std::to_string(MAX_COLUMNS) + ")");
      }
      ++letters;
    }
    return letters == 0 ? next : column - 1;
  }

  // Excel keeps at most 64,000 cell formats in a workbook.
  static constexpr std::size_t MAX_STYLES = 65'536;

  // The size of an Excel worksheet.
  static constexpr std::size_t MAX_ROWS = 1'048'576;
  static constexpr std::size_t MAX_COLUMNS = 16'384;

  const std::filesystem::path& path_;
  ZipArchive archive_;
  bool date1904_ = false;
  // The shared strings, then the cells' own texts.
  TextTable texts_;
  std::size_t shared_string_count_ = 0;
  std::vector<NumberKind> style_kinds_;
};

}  // namespace

std::vector<std::string> xlsx_values(const std::filesystem::path& path) {
  return XlsxReader(path).first_sheet_values();
}

}  // namespace ft
