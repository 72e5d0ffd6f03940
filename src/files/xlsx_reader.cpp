#include "files/xlsx_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <map>
#include <pugixml.hpp>

#include "files/cell_text.h"
#include "files/file_bytes.h"
#include "files/file_error.h"
#include "files/list_limits.h"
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
  std::string joined = target.starts_with('/') ? std::string(target.substr(1))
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

// "_x000D_" and the like stand for characters that XML cannot carry as they are.
std::string unescape_excel(std::string text) {
  if (text.find("_x") == std::string::npos) return text;
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    unsigned code = 0;
    if (i + 7 <= text.size() && text.compare(i, 2, "_x") == 0 && text[i + 6] == '_' &&
        std::from_chars(text.data() + i + 2, text.data() + i + 6, code, 16).ptr == text.data() + i + 6) {
      if (code < 0x80) {
        out += static_cast<char>(code);
      } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
      } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
      }
      i += 7;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// The text of a string item: its <t>, or the <t> of every rich-text run, leaving out phonetic
// hints. Runs nested in runs are walked without recursion, so no depth of nesting can exhaust the
// stack; a text longer than any cell can hold is refused as soon as it is.
std::string string_item_text(pugi::xml_node item, const std::filesystem::path& path) {
  std::string text;
  pugi::xml_node node = item.first_child();
  while (node) {
    const bool element = node.type() == pugi::node_element;
    const auto name = element ? local_name(node.name()) : std::string_view();
    if (name == "t") {
      text += node.text().get();
      if (text.size() > max_value_bytes) refuse_long_value(path);
    } else if (name == "r" && node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node != item && !node.next_sibling()) node = node.parent();
    node = node == item ? pugi::xml_node() : node.next_sibling();
  }
  return unescape_excel(std::move(text));
}

enum class NumberKind { number, date, time };

// Whether a number format shows a date, a time of day, or a plain number.
NumberKind kind_of_format(unsigned id, std::string_view code) {
  if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58)) return NumberKind::date;
  if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47)) return NumberKind::time;
  if (code.empty()) return NumberKind::number;
  bool date = false, time = false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(code[i])));
    if (c == ';') break;  // only the first section decides
    if (c == '"') {
      i = code.find('"', i + 1);
      if (i == std::string_view::npos) break;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;
    } else if (c == '[') {
      const auto close = code.find(']', i);
      const auto inside = code.substr(i + 1, close == std::string_view::npos ? 0 : close - i - 1);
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
  if (date) return NumberKind::date;
  return time ? NumberKind::time : NumberKind::number;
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
    return sheet_values(sheet->second.part);
  }

 private:
  struct Relationship {
    std::string type, part;
  };
  struct Cell {
    std::size_t row, column;
    std::string text;
  };

  [[noreturn]] void fail(const std::string& reason) const { throw FileError(read_failure(path_, reason)); }

  // A parsed part; the document's texts point into `content`, so the part is held only once.
  struct XmlPart {
    std::string content;
    pugi::xml_document document;
  };

  // Loads a part of the archive; a part that is missing is an empty document unless `required`.
  void load(XmlPart& xml, const std::string& part, bool required) const {
    auto content = archive_.read(part, max_workbook_part_bytes);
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
    for_each_child_named(child_named(relationships_part.document, "Relationships"), "Relationship", [&](pugi::xml_node node) {
      relationships[node.attribute("Id").as_string()] = {node.attribute("Type").as_string(),
                                                         resolve_part(folder_of(part), node.attribute("Target").as_string())};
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
    XmlPart strings;
    load(strings, part, false);
    for_each_child_named(child_named(strings.document, "sst"), "si",
                         [&](pugi::xml_node item) { shared_strings_.push_back(string_item_text(item, path_)); });
  }

  void read_styles(const std::string& part) {
    XmlPart styles;
    load(styles, part, false);
    const pugi::xml_node root = child_named(styles.document, "styleSheet");
    std::map<unsigned, std::string> custom_formats;
    for_each_child_named(child_named(root, "numFmts"), "numFmt", [&](pugi::xml_node format) {
      custom_formats[format.attribute("numFmtId").as_uint()] = format.attribute("formatCode").as_string();
    });
    for_each_child_named(child_named(root, "cellXfs"), "xf", [&](pugi::xml_node style) {
      const unsigned id = style.attribute("numFmtId").as_uint();
      const auto custom = custom_formats.find(id);
      style_kinds_.push_back(kind_of_format(id, custom == custom_formats.end() ? "" : custom->second));
    });
  }

  std::string cell_text(pugi::xml_node cell) const {
    const std::string_view type = cell.attribute("t").as_string("n");
    const char* value = child_named(cell, "v").text().get();
    if (type == "inlineStr") return string_item_text(child_named(cell, "is"), path_);
    if (type == "s") {
      char* end = nullptr;
      const unsigned long index = std::strtoul(value, &end, 10);
      if (end == value || index >= shared_strings_.size()) {
        fail("the workbook is damaged (a cell refers to a missing shared string)");
      }
      return shared_strings_[index];
    }
    if (type == "str") return unescape_excel(value);
    if (type == "b") return std::string_view(value) == "1" ? "TRUE" : "FALSE";
    if (type == "e") return {};
    if (type == "d" || *value == '\0') return value;
    char* end = nullptr;
    const double number = std::strtod(value, &end);
    if (end == value) return value;
    const unsigned style = cell.attribute("s").as_uint();
    const NumberKind kind = style < style_kinds_.size() ? style_kinds_[style] : NumberKind::number;
    if (kind == NumberKind::number) return number_text(number);
    return date_text(number, date1904_, kind == NumberKind::time && number < 1);
  }

  std::vector<std::string> sheet_values(const std::string& part) const {
    XmlPart sheet;
    load(sheet, part, true);
    std::vector<Cell> cells;
    std::size_t row_index = 0, text_bytes = 0;
    for_each_child_named(child_named(child_named(sheet.document, "worksheet"), "sheetData"), "row", [&](pugi::xml_node row) {
      row_index = row_number(row, row_index);
      std::size_t column = 0;
      for_each_child_named(row, "c", [&](pugi::xml_node cell) {
        column = column_of(cell.attribute("r").as_string(), column);
        std::string text = cell_text(cell);
        // Many cells may name one long shared string; each copy counts.
        text_bytes += text.size();
        if (text_bytes > max_worksheet_text_bytes) refuse_large_worksheet(path_);
        if (!text.empty()) cells.push_back({row_index, column, std::move(text)});
        ++column;
      });
    });
    const auto position = [](const Cell& a, const Cell& b) {
      return a.row != b.row ? a.row < b.row : a.column < b.column;
    };
    if (!std::is_sorted(cells.begin(), cells.end(), position)) std::stable_sort(cells.begin(), cells.end(), position);
    std::vector<std::string> values;
    values.reserve(cells.size());
    for (auto& cell : cells) values.push_back(std::move(cell.text));
    return values;
  }

  // The number of a <row>, or the one after `previous` when it names none. Numbers beyond the
  // last row of a worksheet are refused rather than let wrap around and reorder the list.
  std::size_t row_number(pugi::xml_node row, std::size_t previous) const {
    const std::string_view text = row.attribute("r").value();
    if (text.empty()) return previous + 1;
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || number == 0 || number > max_rows) {
      fail("the workbook is damaged (a row is numbered " + std::string(text.substr(0, 40)) + ", outside 1 to " +
           std::to_string(max_rows) + ")");
    }
    return number;
  }

  // The zero-based column of a reference such as "AB12"; `next` when the cell names none.
  std::size_t column_of(std::string_view reference, std::size_t next) const {
    std::size_t column = 0, letters = 0;
    for (char c : reference) {
      if (c < 'A' || c > 'Z') break;
      column = column * 26 + static_cast<std::size_t>(c - 'A' + 1);
      if (column > max_columns) {
        fail("the workbook is damaged (a cell reference names a column beyond " + std::to_string(max_columns) + ")");
      }
      ++letters;
    }
    return letters == 0 ? next : column - 1;
  }

  // The size of an Excel worksheet.
  static constexpr std::size_t max_rows = 1'048'576;
  static constexpr std::size_t max_columns = 16'384;

  const std::filesystem::path& path_;
  ZipArchive archive_;
  bool date1904_ = false;
  std::vector<std::string> shared_strings_;
  std::vector<NumberKind> style_kinds_;
};

}  // namespace

std::vector<std::string> xlsx_values(const std::filesystem::path& path) { return XlsxReader(path).first_sheet_values(); }

}  // namespace ft
