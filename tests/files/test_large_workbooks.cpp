// Workbooks as large as a worksheet allows, and far larger: each case writes and reads hundreds of
// megabytes, so these run as a program of their own.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "files/crafted_workbook.h"
#include "files/list_limits.h"
#include "files/workbook_failure.h"
#include "files/workbook_reader.h"
#include "support/peak_memory.h"
#include "support/run_in_child.h"
#include "support/sanitized_build.h"
#include "support/temp_folder.h"

namespace ft {
namespace {

// The bounds leave room for the largest legitimate list: every row of a worksheet filled.
TEST(WorkbookValues, ReadsAnAddressInEveryRowOfAWorksheet) {
  test::TempFolder folder;
  const auto path = folder / "every-row.xlsx";
  constexpr lxw_row_t ROWS = 1'048'576;
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;  // writes each cell as an inline string, the larger form
  lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
  for (lxw_row_t row = 0; row < ROWS; ++row) {
    const std::string address = "https://www.business-number-" + std::to_string(row) + ".example/contact";
    worksheet_write_string(sheet, row, 0, address.c_str(), nullptr);
  }
  ASSERT_EQ(workbook_close(workbook), LXW_NO_ERROR);

  const auto values = workbook_values(path);
  ASSERT_EQ(values.size(), ROWS);
  EXPECT_EQ(values.front(), "https://www.business-number-0.example/contact");
  EXPECT_EQ(values.back(), "https://www.business-number-1048575.example/contact");
}

// Neither a flood of empty elements nor the largest legitimate list takes more memory than a
// small multiple of the file itself: the parts are read as they unpack, never held whole. The
// largest list's own million values and shared strings come to about 17 times its compressed file.
TEST(WorkbookValues, ReadsInMemoryBoundedByTheFileSize) {
  test::TempFolder folder;
  constexpr std::size_t ROWS = 1'048'576;
  struct Case {
    const char* name;
    std::size_t expected_values;
  };
  const Case cases[] = {{"markup-flood.xlsx", 0}, {"style-flood.xlsx", 1}, {"every-row-shared.xlsx", ROWS}};
  // Each workbook is made in a child of its own, so that every reading child below starts from a
  // parent whose heap never held hundreds of megabytes of markup.
  const auto make_in_child = [](const std::function<void()>& make) {
    test::run_in_child([&] {
      make();
      return std::string();
    });
  };
  make_in_child([&] {
    std::string flood;
    for (std::size_t i = 0; i < (std::size_t{250} << 20) / 6; ++i) flood += "<row/>";
    test::write_crafted_workbook(folder / cases[0].name, flood);
  });
  make_in_child([&] {
    auto parts = test::crafted_workbook_parts(test::inline_string_row("", "styled.example"));
    std::string& relationships = parts["xl/_rels/workbook.xml.rels"];
    relationships.insert(relationships.rfind("</Relationships>"),
                         "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                         "relationships/styles\" Target=\"styles.xml\"/>");
    std::string flood = "<styleSheet xmlns=\"" + test::SPREADSHEET_NAMESPACE + "\"><cellXfs>";
    for (std::size_t i = 0; i < (std::size_t{250} << 20) / 5; ++i) flood += "<xf/>";
    parts["xl/styles.xml"] = flood + "</cellXfs></styleSheet>";
    flood.clear();
    test::write_zip(folder / cases[1].name, parts);
  });
  make_in_child([&] {
    std::string sheet_data, shared_strings;
    for (std::size_t row = 1; row <= ROWS; ++row) {
      const std::string number = std::to_string(row);
      sheet_data +=
          "<row r=\"" + number + "\"><c r=\"A" + number + "\" t=\"s\"><v>" + std::to_string(row - 1) + "</v></c></row>";
      shared_strings += "<si><t>https://www.business-number-" + number + ".example/contact</t></si>";
    }
    test::write_crafted_workbook(folder / cases[2].name, sheet_data, shared_strings);
  });
  for (const auto& c : cases) {
    const auto path = folder / c.name;
    const std::size_t file_mebibytes = std::filesystem::file_size(path) >> 20;
    const std::string outcome = test::run_in_child([&] {
      const std::size_t peak_before = test::peak_resident_mebibytes();
      const std::size_t count = workbook_values(path).size();
      return std::to_string(count) + " values, " + std::to_string(test::peak_resident_mebibytes() - peak_before) +
             " MiB";
    });
    std::size_t count = 0, growth = 0;
    ASSERT_EQ(std::sscanf(outcome.c_str(), "%zu values, %zu MiB", &count, &growth), 2) << outcome;
    EXPECT_EQ(count, c.expected_values) << c.name;
    if (test::MEMORY_FIGURES_MEAN_SOMETHING) {
      EXPECT_LT(growth, 20 * file_mebibytes + 64) << c.name << ": " << file_mebibytes << " MiB of file";
    }
    std::printf("%s: %zu MiB of file, %zu MiB of memory\n", c.name, file_mebibytes, growth);
  }
}

TEST(WorkbookValues, RefusesWorkbooksFarLargerThanAnyWebsiteList) {
  test::TempFolder folder;
  const std::string long_text(MAX_VALUE_CHARACTERS, 'a');
  std::string eight_long_runs, many_references;
  for (int i = 0; i < 8; ++i) eight_long_runs += "<r><t>" + long_text + "</t></r>";
  for (std::size_t i = 0; i <= MAX_WORKSHEET_TEXT_BYTES / long_text.size(); ++i)
    many_references += "<c t=\"s\"><v>0</v></c>";
  std::string too_deep_opening, too_deep_closing;
  for (std::size_t i = 0; i < MAX_MARKUP_DEPTH; ++i) {
    too_deep_opening += "<r>";
    too_deep_closing += "</r>";
  }
  struct Case {
    const char* name;
    std::string sheet_data, shared_strings, reason;
  };
  const Case cases[] = {
      {"inflates.xlsx", "<row><c t=\"s\"><v>0</v></c></row>",
       "<si><t>" + std::string(MAX_WORKBOOK_PART_BYTES, 'a') + "</t></si>",
       "its part xl/sharedStrings.xml unpacks to more than 256 MiB, more than any list of websites needs; check "
       "that this is a list of websites"},
      {"long-text.xlsx", "<row><c t=\"s\"><v>0</v></c></row>", "<si>" + eight_long_runs + "</si>",
       "a line or cell holds more than 32767 characters, more than a spreadsheet cell can; check that this is a "
       "list of websites"},
      {"huge-text.xlsx", "<row><c t=\"s\"><v>0</v></c></row>",
       "<si><t>" + std::string(std::size_t{16} << 20, 'a') + "</t></si>",
       "a line or cell holds more than 32767 characters, more than a spreadsheet cell can; check that this is a "
       "list of websites"},
      {"repeated.xlsx", "<row>" + many_references + "</row>", "<si><t>" + long_text + "</t></si>",
       "the cells of its first worksheet hold more than 256 MiB of text, more than any list of websites needs; "
       "check that this is a list of websites"},
      {"long-value.xlsx", "<row><c t=\"str\"><v>" + std::string(MAX_VALUE_BYTES + 1, 'a') + "</v></c></row>", "",
       "a line or cell holds more than 32767 characters, more than a spreadsheet cell can; check that this is a "
       "list of websites"},
      {"deep.xlsx", "<row><c t=\"s\"><v>0</v></c></row>", "<si>" + too_deep_opening + too_deep_closing + "</si>",
       "the elements of its part xl/sharedStrings.xml nest more than 200000 levels deep, more than any list of "
       "websites needs; check that this is a list of websites"},
  };
  for (const auto& c : cases) {
    const auto path = folder / c.name;
    test::write_crafted_workbook(path, c.sheet_data, c.shared_strings);
    EXPECT_EQ(test::workbook_failure(path), "refused: Cannot read " + path.string() + ": " + c.reason) << c.name;
  }

  // workbook.xml is parsed whole, so it gets a bound of its own, far below the streamed parts'.
  auto parts = test::crafted_workbook_parts("<row><c t=\"inlineStr\"><is><t>a.example</t></is></c></row>");
  const std::string flood = std::string(MAX_WORKBOOK_INDEX_PART_BYTES, ' ');
  parts["xl/workbook.xml"].insert(parts["xl/workbook.xml"].find("<sheets>"), flood);
  const auto path = folder / "large-index.xlsx";
  test::write_zip(path, parts);
  EXPECT_EQ(test::workbook_failure(path),
            "refused: Cannot read " + path.string() +
                ": its part xl/workbook.xml unpacks to more than 4 MiB, more than any list of "
                "websites needs; check that this is a list of websites");
}

}  // namespace
}  // namespace ft
