// The XLSX reader over a workbook of the input's making. The first byte chooses what the rest is:
// the whole file, or one part (worksheet, shared strings or styles) of an otherwise sound
// workbook. Whatever it is, only FileError or InvalidArgument escape, and the values read are
// valid UTF-8, each no longer than a cell can be.
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "files/xlsx_reader.h"
#include "fuzz_check.h"
#include "private_file.h"
#include "workbook_values_check.h"

namespace {

const std::string SPREADSHEET = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string RELATIONSHIP = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

const std::string WORKBOOK = "<workbook xmlns=\"" + SPREADSHEET + "\" xmlns:r=\"" + RELATIONSHIP +
                             "\"><sheets><sheet name=\"Websites\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";

const std::string WORKBOOK_RELATIONSHIPS =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"" +
    RELATIONSHIP +
    "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"" +
    RELATIONSHIP +
    "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"" +
    RELATIONSHIP + "/styles\" Target=\"styles.xml\"/></Relationships>";

const std::string SHEET = "<worksheet xmlns=\"" + SPREADSHEET +
                          "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                          "</row><row r=\"2\"><c s=\"1\"><v>45306.4375</v></c><c s=\"2\"><v>0.5</v></c>"
                          "<c s=\"3\"><v>42</v></c><c s=\"4\"><v>1.5</v></c></row></sheetData></worksheet>";

const std::string SHARED_STRINGS = "<sst xmlns=\"" + SPREADSHEET +
                                   "\"><si><t>acme.example</t></si><si><r><t>two</t></r><r><t>.example</t></r></si>"
                                   "</sst>";

const std::string STYLES = "<styleSheet xmlns=\"" + SPREADSHEET +
                           "\"><numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/></numFmts>"
                           "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"20\"/>"
                           "<xf numFmtId=\"2\"/></cellXfs></styleSheet>";

enum class Mode { whole_file, worksheet, shared_strings, styles, count };

// A workbook whose parts are the sound ones above but for the one the input replaces.
void write_workbook(const std::filesystem::path& path, Mode mode, std::string_view input) {
  const std::string replaced(input);
  const std::map<std::string, const std::string*> parts{
      {"xl/workbook.xml", &WORKBOOK},
      {"xl/_rels/workbook.xml.rels", &WORKBOOK_RELATIONSHIPS},
      {"xl/worksheets/sheet1.xml", mode == Mode::worksheet ? &replaced : &SHEET},
      {"xl/sharedStrings.xml", mode == Mode::shared_strings ? &replaced : &SHARED_STRINGS},
      {"xl/styles.xml", mode == Mode::styles ? &replaced : &STYLES},
  };
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  FT_FUZZ_CHECK(archive != nullptr, "the workbook can be created");
  for (const auto& [name, content] : parts) {
    zip_source_t* source = zip_source_buffer(archive, content->data(), content->size(), 0);
    FT_FUZZ_CHECK(source != nullptr, "a part can be added");
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
    FT_FUZZ_CHECK(index >= 0, "a part can be added");
    // Stored, not deflated: the fuzzer's time goes to the reader.
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  FT_FUZZ_CHECK(zip_close(archive) == 0, "the workbook is written");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto mode = static_cast<Mode>(data[0] % static_cast<int>(Mode::count));
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto path = ft::fuzz::private_folder() / "workbook.xlsx";
  const ft::fuzz::FileRemoval removal(path);
  if (mode == Mode::whole_file) {
    ft::fuzz::write_bytes(path, input);
  } else {
    write_workbook(path, mode, input);
  }
  ft::fuzz::check_workbook_values([&] { return ft::xlsx_values(path); });
  return 0;
}
