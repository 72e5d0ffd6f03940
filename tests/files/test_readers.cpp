#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <xlsxwriter.h>

#include <cstdint>
#include <fstream>
#include <functional>

#include "core/errors.h"
#include "files/cell_text.h"
#include "files/crafted_workbook.h"
#include "files/csv_reader.h"
#include "files/file_bytes.h"
#include "files/file_error.h"
#include "files/list_limits.h"
#include "files/text_lines.h"
#include "files/workbook_failure.h"
#include "files/workbook_reader.h"
#include "files/xls_reader.h"
#include "files/zip_archive.h"
#include "support/run_in_child.h"
#include "support/sanitized_build.h"
#include "support/temp_folder.h"

namespace ft {
namespace {

using ::testing::ElementsAre;
using Lines = std::vector<std::string>;

const std::filesystem::path WORKBOOKS = std::filesystem::path(FT_TEST_DATA_DIR) / "workbooks";

TEST(TextLines, SplitsAtEveryLineBoundaryAndDropsWhatIsNotUtf8) {
  struct Case {
    std::string bytes;
    Lines expected;
  };
  const Case cases[] = {
      {"", {}},
      {"a\nb\n", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\nb\rc\n\n", {"a", "b", "c", ""}},
      {"a\vb\fc\x1C"
       "d\x1D"
       "e\x1E"
       "f",
       {"a", "b", "c", "d", "e", "f"}},
      {"a\xC2\x85"
       "b\xE2\x80\xA8"
       "c\xE2\x80\xA9"
       "d",
       {"a", "b", "c", "d"}},
      {"\xEF\xBB\xBF"
       "a\r\n",
       {"a"}},
      {"a\x1F"
       "b\tc",
       {"a\x1F"
        "b\tc"}},  // unit separator and tab do not end a line
      {"ac\xFF"
       "me\xE2\x82.example\xC3",
       {"acme.example"}},
  };
  for (const auto& c : cases) EXPECT_EQ(text_lines(c.bytes), c.expected) << c.bytes;
}

TEST(CsvValues, ReadsFieldsAsWrittenRowByRow) {
  struct Case {
    const char* description;
    std::string bytes;
    Lines expected;
  };
  const Case cases[] = {
      {"plain", "a,b\nc,d\n", {"a", "b", "c", "d"}},
      {"no final line break", "a,b\nc,d", {"a", "b", "c", "d"}},
      {"byte-order mark ignored",
       "\xEF\xBB\xBF"
       "a\n",
       {"a"}},
      {"quoted comma, quote and line break",
       "\"x, y\",\"say \"\"hi\"\"\"\n\"two\nlines\",z\n",
       {"x, y", "say \"hi\"", "two\nlines", "z"}},
      {"missing-value words stay text", "NA,null,NaN,\n", {"NA", "null", "NaN", ""}},
      {"blank lines skipped, short lines padded",
       "\n \t\na,b,c\n\nd\n  \ne,f\n   ",
       {"a", "b", "c", "d", "", "", "e", "f", ""}},
      {"spaces before a field are no blank line", "  a\n", {"  a"}},
      {"CR and CR LF line ends", "a\rb\r\nc", {"a", "b", "c"}},
      {"spaces kept", " a , b \n", {" a ", " b "}},
      {"a quote inside a bare field is text", "ab\"c,d\n", {"ab\"c", "d"}},
      {"text after a closing quote joins the field", "\"ab\"cd,e\n", {"abcd", "e"}},
      {"a line of one empty quoted field is not blank", "a\n\"\"\nb\n", {"a", "", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(csv_values(c.bytes, "list.csv"), c.expected) << c.description;
}

TEST(CsvValues, RefusesWhatItCannotReadAndNamesTheLine) {
  auto error_of = [](const std::string& bytes) {
    try {
      csv_values(bytes, "list.csv");
    } catch (const FileError& error) {
      return std::string(error.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(error_of("\n\na\nb,c\n"), "Cannot read list.csv: line 4 has 2 fields, but line 3 has 1");
  EXPECT_EQ(error_of("a,\"open\nstill open\n"),
            "Cannot read list.csv: the quoted field that starts on line 1 is never closed");
  EXPECT_EQ(error_of("ok\n\"two\nlines\"\ncaf\xE9\n"),
            "Cannot read list.csv: it is not UTF-8 text (line 4); save it as CSV UTF-8 and try again");
}

TEST(CellText, WritesNumbersAndDatesAsASpreadsheetShowsThem) {
  EXPECT_EQ(number_text(42), "42");
  EXPECT_EQ(number_text(-7), "-7");
  EXPECT_EQ(number_text(3.25), "3.25");
  EXPECT_EQ(number_text(0.1), "0.1");
  EXPECT_EQ(number_text(1e20), "1e+20");
  EXPECT_EQ(date_text(45306, false, false), "2024-01-15");
  EXPECT_EQ(date_text(45306.4375, false, false), "2024-01-15 10:30:00");
  EXPECT_EQ(date_text(0.4375, false, true), "10:30:00");
  EXPECT_EQ(date_text(1, false, false), "1900-01-01");
  EXPECT_EQ(date_text(61, false, false), "1900-03-01");
  EXPECT_EQ(date_text(0, true, false), "1904-01-01");
}

// A workbook written with the same library the export uses: typed cells on the first sheet and
// addresses on a second sheet that must be ignored.
TEST(WorkbookValues, ReadsTypedCellsOfTheFirstSheetAsText) {
  test::TempFolder folder;
  const auto path = folder / "typed.xlsx";
  lxw_workbook* workbook = workbook_new(path.c_str());
  lxw_worksheet* first = workbook_add_worksheet(workbook, "First");
  lxw_worksheet* second = workbook_add_worksheet(workbook, "Second");
  lxw_format* date_format = workbook_add_format(workbook);
  format_set_num_format(date_format, "yyyy-mm-dd");
  lxw_format* date_time_format = workbook_add_format(workbook);
  format_set_num_format(date_time_format, "yyyy-mm-dd hh:mm");
  lxw_datetime day{2024, 1, 15, 0, 0, 0};
  lxw_datetime moment{2024, 1, 15, 10, 30, 0};
  worksheet_write_string(first, 0, 0, "acme.example", nullptr);
  worksheet_write_number(first, 0, 2, 42, nullptr);
  worksheet_write_number(first, 0, 3, 3.25, nullptr);
  worksheet_write_datetime(first, 1, 0, &day, date_format);
  worksheet_write_datetime(first, 1, 1, &moment, date_time_format);
  worksheet_write_boolean(first, 1, 2, 1, nullptr);
  worksheet_write_string(first, 3, 1, "Line\r\nbreak", nullptr);
  worksheet_write_string(second, 0, 0, "second-sheet.example", nullptr);
  ASSERT_EQ(workbook_close(workbook), LXW_NO_ERROR);

  EXPECT_THAT(workbook_values(path),
              ElementsAre("acme.example", "42", "3.25", "2024-01-15", "2024-01-15 10:30:00", "TRUE", "Line\r\nbreak"));
}

TEST(WorkbookValues, ReadsRichTextRunsNestedToAnyDepth) {
  test::TempFolder folder;
  const auto path = folder / "nested.xlsx";
  constexpr int DEPTH = 100'000;
  std::string opening, closing;
  for (int i = 0; i < DEPTH; ++i) {
    opening += "<r>";
    closing += "</r>";
  }
  test::write_crafted_workbook(
      path,
      "<row><c t=\"s\"><v>0</v></c><c t=\"inlineStr\"><is>" + opening + "<t>inline.example</t>" + closing +
          "</is></c></row>",
      "<si><r><t>sha</t></r>" + opening + "<rPh><t>hint</t></rPh><t>red.example</t>" + closing + "</si>");
  EXPECT_THAT(workbook_values(path), ElementsAre("shared.example", "inline.example"));
}

TEST(WorkbookValues, ReadsTextWhateverTheMarkupAroundIt) {
  test::TempFolder folder;
  const auto path = folder / "markup.xlsx";
  auto parts = test::crafted_workbook_parts(
      "<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c><c t=\"s\"><v>2</v></c><c t=\"s\"><v>3</v></c></row>",
      "<si><t>a&amp;b&#x2E;example</t></si><si><t><![CDATA[<cdata>.example]]></t></si><si><t> </t></si>"
      "<si><t>first.example</t><!-- a comment --><t>_x0041_</t></si>");
  parts["xl/worksheets/sheet2.xml"] = parts["xl/worksheets/sheet1.xml"];
  parts["xl/worksheets/sheet1.xml"] =
      "<x:worksheet xmlns:x=\"" + test::SPREADSHEET_NAMESPACE +
      "\"><x:sheetData><x:row><x:c t=\"inlineStr\"><x:is><x:t>prefixed.example</x:t></x:is></x:c></x:row>"
      "</x:sheetData></x:worksheet>";
  test::write_zip(path, parts);
  EXPECT_THAT(workbook_values(path), ElementsAre("prefixed.example"));

  parts["xl/worksheets/sheet1.xml"] = parts["xl/worksheets/sheet2.xml"];
  test::write_zip(path, parts);
  EXPECT_THAT(workbook_values(path), ElementsAre("a&b.example", "<cdata>.example", " ", "first.exampleA"));
}

// The escapes stand for UTF-16 code units, as Excel writes them: a pair is one character, and a
// surrogate without its partner, which UTF-8 cannot carry, reads as U+FFFD.
TEST(WorkbookValues, ReadsExcelEscapesAsUtf16CodeUnits) {
  test::TempFolder folder;
  const auto path = folder / "escapes.xlsx";
  struct Case {
    std::string text, expected;
  };
  const Case cases[] = {
      {"_x0041__x000D_", "A\r"},
      {"_xD83D__xDE00_.example", "\U0001F600.example"},
      {"_xd83d__xde00_", "\U0001F600"},
      {"_xD800_", "\uFFFD"},
      {"_xDC00__xD800_x", "\uFFFD\uFFFDx"},
      {"_xD83D_x_xDE00_", "\uFFFDx\uFFFD"},
      {"_xD83D__xD83D__xDE00_", "\uFFFD\U0001F600"},
      {"_x005F_xD800_", "_xD800_"},
  };
  for (const auto& c : cases) {
    test::write_crafted_workbook(path,
                                 test::inline_string_row("", c.text) + "<row><c t=\"str\"><v>" + c.text +
                                     "</v></c><c t=\"s\"><v>0</v></c></row>",
                                 "<si><t>" + c.text + "</t></si>");
    EXPECT_THAT(workbook_values(path), ElementsAre(c.expected, c.expected, c.expected)) << c.text;
  }
}

// Entities are neither loaded from outside nor expanded, so a few bytes of declarations cannot
// grow into gigabytes of text nor reveal a local file.
TEST(WorkbookValues, NeitherLoadsNorExpandsEntities) {
  test::TempFolder folder;
  const auto path = folder / "entities.xlsx";
  const auto secret = folder / "secret.txt";
  { std::ofstream(secret) << "secret.example"; }
  std::string laughs = "<!ENTITY lol0 \"lol\">";
  for (int level = 1; level <= 9; ++level) {
    laughs += "<!ENTITY lol" + std::to_string(level) + " \"";
    for (int i = 0; i < 10; ++i) laughs += "&lol" + std::to_string(level - 1) + ";";
    laughs += "\">";
  }
  struct Case {
    std::string declarations, text, expected;
  };
  const Case cases[] = {
      {laughs, "&lol9;",
       "Cannot read " + path.string() +
           ": the workbook is damaged (xl/sharedStrings.xml: Detected an entity reference loop at line 1)"},
      {"<!ENTITY file SYSTEM \"file://" + secret.string() + "\">", "before&file;after", "[before]"},
  };
  for (const auto& c : cases) {
    auto parts = test::crafted_workbook_parts("<row><c t=\"s\"><v>0</v></c></row>");
    parts["xl/sharedStrings.xml"] = "<!DOCTYPE sst [" + c.declarations + "]><sst xmlns=\"" +
                                    test::SPREADSHEET_NAMESPACE + "\"><si><t>" + c.text + "</t></si></sst>";
    test::write_zip(path, parts);
    // In a child process with little memory, so that an expansion fails the test rather than the machine.
    const std::string outcome = test::run_in_child([&] {
      const rlimit limit{std::size_t{1} << 30, std::size_t{1} << 30};
      if (test::MEMORY_FIGURES_MEAN_SOMETHING) setrlimit(RLIMIT_AS, &limit);
      std::string text;
      try {
        for (const auto& value : workbook_values(path)) text += "[" + value + "]";
      } catch (const std::exception& error) {
        text = error.what();
      }
      return text;
    });
    EXPECT_EQ(outcome, c.expected) << c.text;
  }
}

TEST(WorkbookValues, RefusesRowAndColumnNumbersBeyondAWorksheetInsteadOfWrappingThem) {
  test::TempFolder folder;
  const auto path = folder / "numbers.xlsx";
  struct Case {
    std::string rows, reason;
  };
  const Case cases[] = {
      {test::inline_string_row("18446744073709551615", "last.example") + test::inline_string_row("", "next.example"),
       "a row is numbered 18446744073709551615, outside 1 to 1048576"},
      {test::inline_string_row("99999999999999999999999", "a.example"),
       "a row is numbered 99999999999999999999999, outside 1 to 1048576"},
      {test::inline_string_row("1048577", "a.example"), "a row is numbered 1048577, outside 1 to 1048576"},
      {test::inline_string_row("0", "a.example"), "a row is numbered 0, outside 1 to 1048576"},
      {test::inline_string_row("-1", "a.example"), "a row is numbered -1, outside 1 to 1048576"},
      {"<row r=\"1\"><c r=\"AAAAAAAAAAAAAAA1\" t=\"inlineStr\"><is><t>a.example</t></is></c></row>",
       "a cell reference names a column beyond 16384"},
  };
  for (const auto& c : cases) {
    test::write_crafted_workbook(path, c.rows);
    EXPECT_EQ(test::workbook_failure(path),
              "failed: Cannot read " + path.string() + ": the workbook is damaged (" + c.reason + ")")
        << c.rows;
  }
}

// A shared-string cell without a value is empty, as spreadsheet programs read it; one naming a
// string the table lacks still fails the workbook.
TEST(WorkbookValues, ReadsASharedStringCellWithoutAValueAsEmpty) {
  test::TempFolder folder;
  const auto path = folder / "empty-shared.xlsx";
  test::write_crafted_workbook(path, "<row><c t=\"s\"><v/></c><c t=\"s\"/><c t=\"s\"><v>0</v></c></row>",
                               "<si><t>a.example</t></si>");
  EXPECT_THAT(workbook_values(path), ElementsAre("a.example"));
  test::write_crafted_workbook(path, "<row><c t=\"s\"><v>1</v></c></row>", "<si><t>a.example</t></si>");
  EXPECT_EQ(test::workbook_failure(path), "failed: Cannot read " + path.string() +
                                              ": the workbook is damaged (a cell refers to a missing shared string)");
}

TEST(WorkbookValues, KeepsRowOrderUpToTheLastRowOfAWorksheet) {
  test::TempFolder folder;
  const auto path = folder / "last-row.xlsx";
  test::write_crafted_workbook(path, test::inline_string_row("1048576", "last.example") +
                                         test::inline_string_row("3", "third.example") +
                                         test::inline_string_row("", "fourth.example"));
  EXPECT_THAT(workbook_values(path), ElementsAre("third.example", "fourth.example", "last.example"));
}

TEST(ZipArchive, RefusesAnEntryThatUnpacksBeyondItsLimit) {
  test::TempFolder folder;
  const auto path = folder / "list.xlsx";
  test::write_crafted_workbook(path, test::inline_string_row("", std::string(1000, 'a')));
  const ZipArchive archive(path);
  const std::string part = "xl/worksheets/sheet1.xml";
  const std::size_t size = archive.read(part, MAX_WORKBOOK_PART_BYTES)->size();
  EXPECT_EQ(archive.read(part, size)->size(), size);
  EXPECT_THROW(archive.read(part, size - 1), InvalidArgument);
}

std::string xls_failure_of(const std::filesystem::path& path) {
  try {
    xls_values(path);
  } catch (const UnreadableFile& error) {
    return error.what();
  }
  return "no error";
}

const std::vector<std::string> SOUND_XLS_VALUES{"Website",
                                                "Notes",
                                                "acme.example",
                                                "https://Beta.Example/Path",
                                                "see https://gamma.example/x for more",
                                                "delta.example; epsilon.example | zeta.example",
                                                "42",
                                                "2024-01-15",
                                                "info@eta.example",
                                                "theta.example",
                                                "ACME.EXAMPLE/",
                                                "http://acme.example",
                                                "iota.example\nkappa.example"};

const std::filesystem::path XLS_FIXTURES = WORKBOOKS / "xls";

// Every record that holds a cell, in BIFF8: texts, rich texts, numbers, RK and MULRK numbers, dates
// and times by their cells' formats, formula results of every kind, booleans and errors, and a
// cell in the last row and column, which a reader sizing the worksheet by its range would need
// 16 million cells for.
TEST(XlsValues, ReadsEveryKindOfCellAsText) {
  EXPECT_THAT(xls_values(XLS_FIXTURES / "cells.xls"),
              ElementsAre("label.example", "rich.example", "caf\u00e9-\u20ac.example", "42", "3.25", "7", "-1.5", "1",
                          "2.5", "300", "2024-01-15", "10:30:00", "2024-01-15 10:30:00", "12.5",
                          "http://formula.example/", "TRUE", "TRUE", "FALSE", "8", "far.example"));
}

// Strings split between the SST record and its CONTINUE records: characters continued in the
// other width (the CONTINUE's own flag byte says which), formatting runs cut in two, phonetic
// data. A cell naming a string beyond the table is empty.
TEST(XlsValues, ReadsSharedStringsContinuedAcrossRecords) {
  EXPECT_THAT(xls_values(XLS_FIXTURES / "shared-strings-continued.xls"),
              ElementsAre("first.example", "split-\u0101.example", "rich.example", "after-rich.example",
                          "phonetic.example", "last.example"));
}

// A chart sheet listed first, and a chart inside the worksheet with dimensions and a text of its own.
TEST(XlsValues, ReadsTheFirstWorksheetPassingOverCharts) {
  EXPECT_THAT(xls_values(XLS_FIXTURES / "charts.xls"), ElementsAre("before-chart.example", "after-chart.example"));
}

TEST(XlsValues, ReadsBiff5TextInTheWorkbooksCodePage) {
  EXPECT_THAT(xls_values(XLS_FIXTURES / "biff5-code-page.xls"),
              ElementsAre("caf\u00e9.example", "\u20ac-rich.example", "2024-01-15", "http://formula5.example/"));
}

// A workbook stream above the mini-stream cutoff, named WORKBOOK, ending the file part way into
// its last sector.
TEST(XlsValues, ReadsAStreamNamedInCapitalsThatEndsInAShortSector) {
  const auto path = XLS_FIXTURES / "large-capitals-short-last-sector.xls";
  ASSERT_NE(std::filesystem::file_size(path) % 512, 0u);
  const auto values = xls_values(path);
  ASSERT_EQ(values.size(), 300u);
  EXPECT_EQ(values.front(), "row0.example");
  EXPECT_EQ(values.back(), "row299.example");
}

// websites.xls: 512-byte sectors, FAT in sector 0, directory in sectors 10 and 11 (entry 0 the root
// of a 3,328-byte mini stream from sector 3, entry 1 the 2,674-byte "Workbook" stream in it),
// sector 1 unused. The workbook's records start at MINI_STREAM; the first worksheet's substream
// ends with the EOF record at 2234. A structure that cannot be followed is refused as damaged;
// damage that leaves the first worksheet's cells within reach does not stop them being read.
TEST(XlsValues, RefusesAStructureItCannotFollowAndReadsPastHarmlessDamage) {
  test::TempFolder folder;
  const std::string fixture = read_file_bytes(WORKBOOKS / "websites.xls");
  constexpr std::size_t SECTOR = 512;
  constexpr std::size_t FAT = SECTOR;
  constexpr std::size_t DIRECTORY = 11 * SECTOR;
  constexpr std::size_t MINI_STREAM = 4 * SECTOR;
  auto put32 = [](std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
  };
  std::string ff_header = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\xFF');
  ff_header[30] = 9;  // 512-byte sectors
  ff_header[31] = 0;
  ff_header[32] = 6;  // 64-byte mini sectors
  ff_header[33] = 0;
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
    std::string reason;  // empty: the sound workbook's values are read
  };
  const Case cases[] = {
      {"ff-header.xls", [&](std::string& bytes) { bytes = ff_header; }, "it claims more FAT sectors than it holds"},
      {"directory-at-header.xls", [&](std::string& bytes) { put32(bytes, 48, 0xFFFFFFFF); },
       "its directory chain names a sector beyond the end of the file"},
      {"cyclic-directory.xls", [&](std::string& bytes) { put32(bytes, FAT + 4 * 11, 10); },
       "its directory chain loops"},
      {"cyclic-mini-stream.xls", [&](std::string& bytes) { put32(bytes, FAT + 4 * 8, 3); },
       "its mini stream chain loops"},
      {"mini-stream-beyond-file.xls", [&](std::string& bytes) { put32(bytes, DIRECTORY + 0x74, 40); },
       "its mini stream chain names a sector beyond the end of the file"},
      {"truncated.xls", [&](std::string& bytes) { bytes.resize(9 * SECTOR); },
       "its directory chain names a sector beyond the end of the file"},
      {"fat-beyond-file.xls", [&](std::string& bytes) { put32(bytes, 76, 1000); },
       "its FAT names a sector beyond the end of the file"},
      // More FAT sectors than the header lists, the rest to be found through a DIFAT sector (the
      // unused sector 1) that links to itself.
      {"cyclic-difat.xls",
       [&](std::string& bytes) {
         bytes.resize(bytes.size() + 400 * SECTOR);
         put32(bytes, 44, 300);
         for (std::size_t i = 0; i < 109; ++i) put32(bytes, 76 + 4 * i, 0);
         put32(bytes, 68, 1);
         put32(bytes, 72, 2);
         for (std::size_t i = 0; i < SECTOR / 4; ++i) put32(bytes, 2 * SECTOR + 4 * i, 0);
         put32(bytes, 3 * SECTOR - 4, 1);
       },
       "its DIFAT chain loops"},
      {"workbook-stream-cut.xls", [&](std::string& bytes) { put32(bytes, DIRECTORY + 128 + 0x78, 2000); },
       "a record of its first worksheet runs beyond its workbook stream"},
      {"sheet-beyond-stream.xls",
       [&](std::string& bytes) {
         const auto at = read_file_bytes(WORKBOOKS / "websites.xls").find("\x85\x00", MINI_STREAM);
         put32(bytes, at + 4, 0x00FFFFFF);
       },
       "its first worksheet lies beyond its workbook stream"},
      // A name length beyond the name field, or odd: the name still reads up to its NUL.
      {"long-name.xls",
       [&](std::string& bytes) { bytes[DIRECTORY + 128 + 0x40] = bytes[DIRECTORY + 128 + 0x41] = '\xFF'; }, ""},
      {"odd-name.xls", [&](std::string& bytes) { bytes[DIRECTORY + 128 + 0x40] = 21; }, ""},
      // The first worksheet's EOF record becomes a blank record: its substream runs on into the
      // second's, whose cells come after its own.
      {"two-dimensions.xls", [&](std::string& bytes) { bytes[MINI_STREAM + 2234] = 0; }, ""},
      // The character count of the number format "General", whose record starts at 376.
      {"long-format.xls", [&](std::string& bytes) { bytes[MINI_STREAM + 382] = bytes[MINI_STREAM + 383] = '\xFF'; },
       ""},
      // A root that claims a larger mini stream than its chain holds.
      {"short-mini-stream.xls", [&](std::string& bytes) { put32(bytes, DIRECTORY + 0x78, 5000); }, ""},
  };
  for (const auto& c : cases) {
    std::string bytes = fixture;
    c.damage(bytes);
    const auto path = folder / c.name;
    std::ofstream(path, std::ios::binary) << bytes;
    if (c.reason.empty()) {
      const auto values = xls_values(path);
      ASSERT_GE(values.size(), SOUND_XLS_VALUES.size()) << c.name;
      EXPECT_EQ(std::vector<std::string>(values.begin(), values.begin() + SOUND_XLS_VALUES.size()), SOUND_XLS_VALUES)
          << c.name;
      continue;
    }
    EXPECT_EQ(xls_failure_of(path), "Cannot read " + path.string() + ": the workbook is damaged (" + c.reason +
                                        "); open it in the spreadsheet program and save it again")
        << c.name;
  }

  const auto sound = folder / "sound.xls";
  std::ofstream(sound, std::ios::binary) << fixture;
  EXPECT_EQ(xls_values(sound), SOUND_XLS_VALUES);
}

}  // namespace
}  // namespace ft
