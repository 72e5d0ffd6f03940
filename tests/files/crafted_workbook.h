#pragma once
#include <zip.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

namespace ft::test {

inline const std::string SPREADSHEET_NAMESPACE = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// A zip archive of these parts, named by their paths, as they are.
inline void write_zip(const std::filesystem::path& path, const std::map<std::string, std::string>& parts) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("cannot create " + path.string());
  for (const auto& [name, content] : parts) {
    // libzip reads the buffers when the archive is closed; `parts` outlives that.
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    const zip_int64_t index = source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE) : -1;
    if (index < 0) {
      zip_source_free(source);
      zip_discard(archive);
      throw std::runtime_error("cannot add " + name + " to " + path.string());
    }
    // The fastest deflate level: crafted parts may be hundreds of megabytes of one repeated text.
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
  }
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    throw std::runtime_error("cannot write " + path.string());
  }
}

// The parts of an XLSX workbook of one worksheet, so that a test can craft what no spreadsheet
// program would write. `sheet_data` is the content of <sheetData>; `shared_strings`, when not
// empty, the content of <sst>.
inline std::map<std::string, std::string> crafted_workbook_parts(const std::string& sheet_data,
                                                                 const std::string& shared_strings = "") {
  std::map<std::string, std::string> parts{
      {"xl/workbook.xml", "<workbook xmlns=\"" + SPREADSHEET_NAMESPACE +
                              "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                              "<sheets><sheet name=\"Websites\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" "
       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
       "Target=\"worksheets/sheet1.xml\"/>"
       "<Relationship Id=\"rId2\" "
       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
       "Target=\"sharedStrings.xml\"/></Relationships>"},
      {"xl/worksheets/sheet1.xml",
       "<worksheet xmlns=\"" + SPREADSHEET_NAMESPACE + "\"><sheetData>" + sheet_data + "</sheetData></worksheet>"},
  };
  if (!shared_strings.empty()) {
    parts["xl/sharedStrings.xml"] = "<sst xmlns=\"" + SPREADSHEET_NAMESPACE + "\">" + shared_strings + "</sst>";
  }
  return parts;
}

// The crafted workbook of crafted_workbook_parts, written to `path`.
inline void write_crafted_workbook(const std::filesystem::path& path, const std::string& sheet_data,
                                   const std::string& shared_strings = "") {
  write_zip(path, crafted_workbook_parts(sheet_data, shared_strings));
}

// A row of inline-string cells, numbered by `number` when it is not empty.
inline std::string inline_string_row(const std::string& number, const std::string& text) {
  return "<row" + (number.empty() ? "" : " r=\"" + number + "\"") + "><c t=\"inlineStr\"><is><t>" + text +
         "</t></is></c></row>";
}

}  // namespace ft::test
