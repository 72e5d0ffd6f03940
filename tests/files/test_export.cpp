/*
 * Runs export_rows into temporary folders and reads back what it wrote, as raw bytes for CSV and
 * through ZipArchive, pugixml and workbook_values for XLSX. The tests cover names and their _2 and
 * _3 suffixes, exports that run at once or fail, leftovers of killed exports, and hostile text.
 * Failures arrive as FileError, which export_error turns into text that can also be handed back
 * from a child process. Names carry the time only to the second, so tests that need several
 * exports within one second try up to five times.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <fstream>
#include <functional>
#include <pugixml.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "core/utf8.h"
#include "files/export.h"
#include "files/workbook_reader.h"
#include "files/zip_archive.h"
#include "support/ordinary_user.h"
#include "support/run_in_child.h"
#include "support/temp_folder.h"

namespace ft {
namespace {

using ::testing::HasSubstr;

// Binary mode keeps line breaks and the byte-order mark as they are. A missing file gives an empty
// string, not an error.
std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Names that start with a dot count as well, so a temporary file left behind makes the number too
// high.
std::size_t files_in(const std::filesystem::path& folder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// Only FileError is caught; another exception goes on to the caller. When the action succeeds, the
// text returned makes a check for an error message fail readably.
std::string export_error(const std::function<void()>& action) {
  try {
    action();
  } catch (const FileError& error) {
    return error.what();
  }
  return "no error";
}

// The columns of an export come in order of first appearance: id, website and email from the first
// record, status from the second, note from the third. The last record has a null email and no id
// at all.
const std::vector<Record> MIXED_RECORDS{
    {{"id", std::int64_t{7}}, {"website", "https://acme.example/"}, {"email", "a@acme.example, b@acme.example"}},
    {{"id", std::int64_t{6}}, {"website", "https://beta.example/"}, {"status", "Say \"hi\"\nthen go"}},
    {{"email", Value{}}, {"website", "=1+1"}, {"note", "Café ÿ"}},
};

TEST(ExportCsv, WritesAHeaderOfAllFieldsAndQuotesOnlyWhereNeeded) {
  test::TempFolder folder;
  const auto path = export_rows(MIXED_RECORDS, folder / "exports", "website_contacts", "csv").path;
  EXPECT_EQ(path.parent_path(), folder / "exports");
  // A field that a record lacks still takes its place: the first data row ends in two bare commas
  // for status and note, and the last row begins with one for id.
  EXPECT_EQ(file_bytes(path),
            "\xEF\xBB\xBF"
            "id,website,email,status,note\n"
            "7,https://acme.example/,\"a@acme.example, b@acme.example\",,\n"
            "6,https://beta.example/,,\"Say \"\"hi\"\"\nthen go\",\n"
            ",'=1+1,,,Café ÿ\n");
}

TEST(ExportCsv, ARowOfOneEmptyFieldIsNotABlankLine) {
  test::TempFolder folder;
  const auto path = export_rows({{{"website", "a"}}, {{"website", ""}}, {{"website", Value{}}}}, folder.path(),
                                "website_contacts", "csv")
                        .path;
  // With a single column, an empty field written bare would leave an empty line, which CSV readers
  // commonly skip, losing the row. Null and the empty string are both written as a pair of quotes.
  EXPECT_EQ(file_bytes(path), "\xEF\xBB\xBFwebsite\na\n\"\"\n\"\"\n");
}

TEST(Export, NamesTheFileByPrefixAndLocalTime) {
  test::TempFolder folder;
  auto local_now = [] {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    return std::string(text, std::strftime(text, sizeof text, "%Y%m%d_%H%M%S", &local));
  };
  const std::string before = local_now();
  const auto path = export_rows(MIXED_RECORDS, folder.path(), "directory_leads", "xlsx").path;
  const std::string after = local_now();
  const std::string name = path.filename().string();
  ASSERT_TRUE(std::regex_match(name, std::regex(R"(directory_leads_\d{8}_\d{6}\.xlsx)"))) << name;
  // The prefix with its underscore has 16 characters and the stamp 15: 8 for the date, an
  // underscore and 6 for the time. Its parts are zero-padded and run from year to second, so
  // comparing as text compares by time, and the clock may tick between the calls.
  const std::string stamp = name.substr(16, 15);
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, after);
}

TEST(Export, ExportsWithinOneSecondEachGetAFileOfTheirOwn) {
  test::TempFolder folder;
  std::vector<std::filesystem::path> paths;
  // Retries when the calls happen to straddle a second boundary.
  const auto all_in_one_second = [&] { return paths.back().stem() == paths.front().stem().string() + "_3"; };
  // paths.empty() is tested first because all_in_one_second reads front() and back(). A try whose
  // third file got a stamp of its own is thrown away together with the folder, so that numbering
  // starts afresh.
  for (int attempt = 0; attempt < 5 && (paths.empty() || !all_in_one_second()); ++attempt) {
    std::filesystem::remove_all(folder / "exports");
    paths.clear();
    for (const char* content : {"first", "second", "third"}) {
      paths.push_back(export_rows({{{"website", content}}}, folder / "exports", "website_contacts", "csv").path);
    }
  }
  const std::string base = paths[0].stem().string();
  EXPECT_EQ(paths[1].filename(), base + "_2.csv");
  EXPECT_EQ(paths[2].filename(), base + "_3.csv");
  EXPECT_EQ(files_in(folder / "exports"), 3u);
  EXPECT_EQ(file_bytes(paths[0]), "\xEF\xBB\xBFwebsite\nfirst\n");
  EXPECT_EQ(file_bytes(paths[1]), "\xEF\xBB\xBFwebsite\nsecond\n");
  EXPECT_EQ(file_bytes(paths[2]), "\xEF\xBB\xBFwebsite\nthird\n");
}

// Many exports finishing at the same moment: no two publish under one name, none is lost.
TEST(Export, ExportsAtTheSameMomentNeverShareAName) {
  test::TempFolder folder;
  constexpr int EXPORTS = 16;
  // Sized before the threads start, so each thread writes to an element of its own and the vector
  // does not move its storage. The jthreads join at the end of the block below, before paths is
  // read.
  std::vector<std::filesystem::path> paths(EXPORTS);
  {
    std::vector<std::jthread> exporters;
    for (int i = 0; i < EXPORTS; ++i) {
      exporters.emplace_back([&, i] {
        const std::string format = i % 2 == 0 ? "csv" : "xlsx";
        paths[i] =
            export_rows({{{"website", "export " + std::to_string(i)}}}, folder.path(), "directory_leads", format).path;
      });
    }
  }
  std::set<std::filesystem::path> distinct(paths.begin(), paths.end());
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(EXPORTS));
  EXPECT_EQ(files_in(folder.path()), static_cast<std::size_t>(EXPORTS));
  // Even numbers are the CSV exports, whose text can be compared directly. Finding its own number
  // in each shows that no export replaced the file of another.
  for (int i = 0; i < EXPORTS; i += 2) {
    EXPECT_EQ(file_bytes(paths[i]), "\xEF\xBB\xBFwebsite\nexport " + std::to_string(i) + "\n") << paths[i];
  }
}

// What killed exports leave behind goes at the next export; a file that a live export holds, a
// file newer than this export and every name that is not an export's temporary file stay.
TEST(Export, RemovesTemporaryFilesThatKilledExportsLeftAndNothingElse) {
  test::TempFolder folder;
  const auto file = [&](const std::string& name) {
    std::ofstream(folder / name) << "partial";
    return folder / name;
  };
  // Each name is a dot, a prefix, a stamp with or without _2, the extension, a number and .tmp. An
  // export under website_contacts removes the other prefixes too. The files are only moments old
  // by then, so being young does not protect them.
  const std::vector<std::filesystem::path> stale = {file(".website_contacts_20261218_070000.csv.123.tmp"),
                                                    file(".directory_leads_20261218_070000_2.xlsx.98765.tmp"),
                                                    file(".google_leads_visible_20250101_000000.csv.7.tmp")};
  // Each of these departs from that pattern: no stamp, no leading dot, no number, something after
  // .tmp, another extension, or simply a finished export.
  const std::vector<std::filesystem::path> kept = {file(".notes.tmp"),
                                                   file("website_contacts_20261218_070000.csv.5.tmp"),
                                                   file(".website_contacts_20261218_070000.csv.tmp"),
                                                   file(".website_contacts_20261218_070000.csv.12.tmp.bak"),
                                                   file(".website_contacts_20261218_070000.txt.12.tmp"),
                                                   file("website_contacts_20261218_070000.csv")};
  const auto live = file(".website_contacts_20261218_070001.csv.456.tmp");
  // flock ties the lock to this open file description, so an attempt to lock the file through
  // another open() conflicts with it even within the same process.
  const int held = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const auto newer = file(".website_contacts_20261218_070002.csv.789.tmp");
  // This file is not locked; its time stamp alone, an hour ahead, has to keep it.
  std::filesystem::last_write_time(newer, std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));

  const auto written = export_rows({{{"website", "x"}}}, folder.path(), "website_contacts", "csv").path;
  for (const auto& path : stale) EXPECT_FALSE(std::filesystem::exists(path)) << path;
  for (const auto& path : kept) EXPECT_TRUE(std::filesystem::exists(path)) << path;
  EXPECT_TRUE(std::filesystem::exists(live)) << "held by a live export";
  EXPECT_TRUE(std::filesystem::exists(newer)) << "newer than this export";
  EXPECT_TRUE(std::filesystem::exists(written));
  ::close(held);
}

TEST(Export, RecreatesADeletedExportFolderButNotItsParent) {
  test::TempFolder folder;
  const auto exports = folder / "exports";
  export_rows(MIXED_RECORDS, exports, "website_contacts", "csv");
  std::filesystem::remove_all(exports);
  EXPECT_TRUE(std::filesystem::exists(export_rows(MIXED_RECORDS, exports, "website_contacts", "xlsx").path));

  // Only the last folder of the path may be made. With gone missing, the export fails with the
  // system's own text, and the last check shows that gone was not created on the way.
  const auto orphan = folder / "gone" / "exports";
  EXPECT_THAT(export_error([&] { export_rows(MIXED_RECORDS, orphan, "website_contacts", "csv"); }),
              HasSubstr("Cannot create the export folder " + orphan.string() + ": No such file or directory"));
  EXPECT_FALSE(std::filesystem::exists(folder / "gone"));
}

TEST(Export, AFolderThatCannotBeWrittenIsReportedWithTheReason) {
  test::TempFolder folder;
  const auto exports = folder / "exports";
  std::filesystem::create_directory(exports);
  std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
  std::filesystem::permissions(exports, std::filesystem::perms(0555));
  for (const char* ext : {"csv", "xlsx"}) {
    // Root may write to a folder whatever its permission bits, so the export has to run as an
    // ordinary user. That user must pass through the outer folder, hence 0755 above, while 0555
    // lets it enter exports but not create files there.
    const std::string message = test::run_as_ordinary_user(
        [&] { return export_error([&] { export_rows(MIXED_RECORDS, exports, "website_contacts", ext); }); });
    EXPECT_THAT(message, HasSubstr("Cannot write " + exports.string() + "/website_contacts_")) << ext;
    EXPECT_THAT(message, HasSubstr("Permission denied")) << ext;
  }
  EXPECT_EQ(files_in(exports), 0u);
}

// The cells of the first worksheet as "ref:type:text" items, the type being the cell's t attribute.
std::vector<std::string> sheet_cells(const std::filesystem::path& path) {
  ZipArchive archive(path);
  pugi::xml_document sheet;
  sheet.load_string(archive.read("xl/worksheets/sheet1.xml").value().c_str());
  std::vector<std::string> cells;
  // local-name() finds the cells whatever namespace prefix the sheet uses. A formula adds an item
  // of its own, so a comparison with an exact list fails if text was stored as a formula.
  for (auto cell : sheet.select_nodes("//*[local-name()='c']")) {
    auto node = cell.node();
    if (node.child("f")) cells.push_back(std::string(node.attribute("r").value()) + ":formula");
    // Numbers keep their text in v, inline strings in is/t. pugixml gives empty text for a missing
    // node, so a cell with neither yields an empty text.
    std::string text = node.child("v") ? node.child("v").text().get() : node.child("is").child("t").text().get();
    cells.push_back(std::string(node.attribute("r").value()) + ":" + node.attribute("t").value() + ":" + text);
  }
  return cells;
}

TEST(ExportXlsx, WritesTextAsTextCellsAndWholeNumbersAsNumbers) {
  test::TempFolder folder;
  const auto path = export_rows(MIXED_RECORDS, folder.path(), "website_contacts", "xlsx").path;
  ZipArchive archive(path);
  EXPECT_THAT(archive.read("xl/workbook.xml").value(), HasSubstr("<sheet name=\"Sheet1\""));
  EXPECT_THAT(archive.read("xl/workbook.xml").value(), Not(HasSubstr("<sheet name=\"Sheet2\"")));
  // Missing and null fields make no cell: row 2 ends at C, row 3 skips C and row 4 has only B and
  // E. A number carries no t attribute, hence the two colons in A2::7. =1+1 stands without the
  // apostrophe that CSV needs, as an inline string is not evaluated.
  EXPECT_THAT(sheet_cells(path), ::testing::ElementsAre("A1:inlineStr:id", "B1:inlineStr:website", "C1:inlineStr:email",
                                                        "D1:inlineStr:status", "E1:inlineStr:note",  //
                                                        "A2::7", "B2:inlineStr:https://acme.example/",
                                                        "C2:inlineStr:a@acme.example, b@acme.example",  //
                                                        "A3::6", "B3:inlineStr:https://beta.example/",
                                                        "D3:inlineStr:Say \"hi\"\nthen go",  //
                                                        "B4:inlineStr:=1+1", "E4:inlineStr:Café ÿ"));
}

struct HostileText {
  const char* kind;
  std::string stored;
  std::string in_workbook;  // as a reader of the workbook gets it back
};

const std::string REPLACEMENT = "\xEF\xBF\xBD";
const std::string GRINNING_FACE = "\xF0\x9F\x98\x80";

std::string repeated(const std::string& text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// The text with a NUL gives its length, 6 + 1 + 5 = 12, because a plain literal would end at the
// NUL. The limit is 32767 UTF-16 units: é takes one, so 32767 of them fit, while a face takes two,
// so 16383 make 32766 and one more would reach 32768. A bare carriage return in XML would be read
// back as a line feed, yet that row must return unchanged.
const std::vector<HostileText> HOSTILE_TEXTS{
    {"control characters and a stray byte", "application/\xff\x01zz\x0bq",
     "application/" + REPLACEMENT + REPLACEMENT + "zz" + REPLACEMENT + "q"},
    {"a NUL inside", std::string("before\0after", 12), "before" + REPLACEMENT + "after"},
    {"a cut-off character", "caf\xC3", "caf" + REPLACEMENT},
    {"a non-character XML forbids", "a\xEF\xBF\xBEz", "a" + REPLACEMENT + "z"},
    {"text that looks like an escape", "x_x0041_y and _x00e9_", "x_x0041_y and _x00e9_"},
    {"line breaks and tabs", "one\ttwo\r\nthree", "one\ttwo\r\nthree"},
    {"one character over the cell limit", std::string(32768, 'x'), std::string(32767, 'x')},
    {"far over the limit in two-byte characters", repeated("é", 40000), repeated("é", 32767)},
    // Excel counts characters beyond U+FFFF twice; the cut never splits one.
    {"over the limit in characters beyond U+FFFF", repeated(GRINNING_FACE, 20000), repeated(GRINNING_FACE, 16383)},
    {"exactly at the limit", std::string(32767, 'y'), std::string(32767, 'y')},
};
// The rows one over, far over and over in faces; the row exactly at the limit is not cut.
constexpr std::size_t HOSTILE_CUT_CELLS = 3;

std::vector<Record> hostile_records() {
  std::vector<Record> rows;
  for (const auto& text : HOSTILE_TEXTS) rows.push_back({{"kind", text.kind}, {"text", text.stored}});
  return rows;
}

std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  // The loop header has no step because next_code_point moves the position past the character it
  // returns. Code points above FFFF need a surrogate pair, which is two units.
  for (std::size_t at = 0; at < text.size();) units += next_code_point(text, at) > 0xFFFF ? 2 : 1;
  return units;
}

TEST(ExportXlsx, HostileStoredTextMakesAWellFormedWorkbookThatReadsBackCleaned) {
  test::TempFolder folder;
  const ExportedFile written = export_rows(hostile_records(), folder.path(), "website_contacts", "xlsx");
  EXPECT_EQ(written.cut_cells, HOSTILE_CUT_CELLS);

  ZipArchive archive(written.path);
  const std::string sheet_xml = archive.read("xl/worksheets/sheet1.xml").value();
  EXPECT_EQ(first_invalid_utf8(sheet_xml), sheet_xml.size());
  pugi::xml_document sheet;
  const pugi::xml_parse_result parsed = sheet.load_string(sheet_xml.c_str());
  ASSERT_TRUE(parsed) << parsed.description() << " at byte " << parsed.offset;
  std::size_t cells = 0;
  for (auto text : sheet.select_nodes("//*[local-name()='t']")) {
    EXPECT_LE(utf16_length(text.node().text().get()), 32767u);
    ++cells;
  }
  EXPECT_EQ(cells, 2 + 2 * HOSTILE_TEXTS.size());

  // The values form one flat list, two header cells and then kind and text by turns: 22 for the
  // ten texts, with record i at 2 + 2i and 3 + 2i.
  const std::vector<std::string> values = workbook_values(written.path);
  ASSERT_EQ(values.size(), 2 + 2 * HOSTILE_TEXTS.size());
  for (std::size_t i = 0; i < HOSTILE_TEXTS.size(); ++i) {
    EXPECT_EQ(values[2 + 2 * i], HOSTILE_TEXTS[i].kind);
    // Compared inside EXPECT_TRUE, so a failure prints the kind and not tens of thousands of
    // characters.
    EXPECT_TRUE(values[3 + 2 * i] == HOSTILE_TEXTS[i].in_workbook) << HOSTILE_TEXTS[i].kind;
  }
}

TEST(Export, TheNoteOnCutCellsNamesTheFileAndCountsThem) {
  EXPECT_EQ(cut_cells_note({"/data/exports/leads_20261215_101500.xlsx", 1}),
            "1 cell of leads_20261215_101500.xlsx was longer than the 32,767 characters an Excel cell holds and was "
            "cut to fit.");
  EXPECT_EQ(cut_cells_note({"/data/exports/leads_20261215_101500.xlsx", 3}),
            "3 cells of leads_20261215_101500.xlsx were longer than the 32,767 characters an Excel cell holds and "
            "were cut to fit.");
}

TEST(ExportCsv, HostileStoredTextIsWrittenAsValidUtf8AndOtherwiseKept) {
  test::TempFolder folder;
  const ExportedFile written = export_rows(hostile_records(), folder.path(), "website_contacts", "csv");
  // CSV has no cell limit and can hold control characters, so nothing is cut, the bytes 01, 0B and
  // NUL stay, and only what is not valid UTF-8 is replaced. The searches take in the comma before
  // the field and the line break after it, so the text must stand there whole and unquoted.
  EXPECT_EQ(written.cut_cells, 0u);
  const std::string csv = file_bytes(written.path);
  EXPECT_EQ(first_invalid_utf8(csv), csv.size());
  EXPECT_NE(csv.find(",application/" + REPLACEMENT + "\x01zz\x0bq\n"), std::string::npos);
  EXPECT_NE(csv.find(std::string(",before\0after\n", 14)), std::string::npos);
  EXPECT_NE(csv.find(",caf" + REPLACEMENT + "\n"), std::string::npos);
  EXPECT_NE(csv.find(",x_x0041_y and _x00e9_\n"), std::string::npos);
  EXPECT_NE(csv.find(std::string(",").append(32768, 'x').append("\n")), std::string::npos);
}

// A spreadsheet program opening the CSV must not run third-party text as a formula.
TEST(ExportCsv, FieldsThatWouldReadAsFormulasAreKeptAsText) {
  struct Case {
    std::string stored;
    std::string written;
  };
  // A leading =, @, +, -, tab or carriage return gets an apostrophe, and quotes go around the
  // result. Fields that start with + or - are spared when they read as numbers or phone numbers,
  // also in a list with commas. -2+3 has a second sign, +A1 a letter and a lone - no digit, so
  // they are marked. In a list, one such part marks the whole field.
  const std::vector<Case> cases{
      {"=HYPERLINK(\"http://x.example\")", "\"'=HYPERLINK(\"\"http://x.example\"\")\""},
      {"=1+1", "'=1+1"},
      {"@SUM(A1:A2)", "'@SUM(A1:A2)"},
      {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
      {"-2+3", "'-2+3"},
      {"+A1", "'+A1"},
      {"-", "'-"},
      {"\tlead", "'\tlead"},
      {"\r=1", "\"'\r=1\""},
      {"+1 212 555 0100", "+1 212 555 0100"},
      {"+44 (0)20 7946-0958", "+44 (0)20 7946-0958"},
      {"-12.5", "-12.5"},
      {"+49/30/1234", "+49/30/1234"},
      {"+1 (212) 555-0100, +1 212 555 0101", "\"+1 (212) 555-0100, +1 212 555 0101\""},
      {"-1, 2, -3.5", "\"-1, 2, -3.5\""},
      {"+1 212 555 0100, =1+1", "\"'+1 212 555 0100, =1+1\""},
      {"+1 212 555 0100, +A1", "\"'+1 212 555 0100, +A1\""},
      {"Acme = best", "Acme = best"},
      {"a@acme.example", "a@acme.example"},
  };
  test::TempFolder folder;
  std::vector<Record> rows;
  for (const auto& one : cases) rows.push_back({{"name", one.stored}});
  const std::string csv = file_bytes(export_rows(rows, folder.path(), "google_leads_visible", "csv").path);
  std::string expected = "\xEF\xBB\xBFname\n";
  for (const auto& one : cases) expected += one.written + "\n";
  EXPECT_EQ(csv, expected);
}

// Runs the body in a child process whose files cannot grow beyond `limit` bytes, as on a full
// disk, and returns the text it produced.
std::string with_file_size_limit(rlim_t limit, const std::function<std::string()>& body) {
  return test::run_in_child([&] {
    // The default action of SIGXFSZ ends the process. Once it is ignored, the write fails with
    // EFBIG instead, which reads File too large. This happens in the child, so neither the limit
    // nor the signal setting reaches the other tests.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{limit, limit};
    return setrlimit(RLIMIT_FSIZE, &small) == 0 ? body() : "could not limit the file size";
  });
}

// A disk that fills up half-way through the second export of the same name within one second: each
// format fails, whatever its writer does with the error, and leaves the earlier file as it was. The Excel writer
// reports success on a cut-short worksheet of its own accord.
TEST(Export, AFailedExportLeavesAnEarlierFileOfTheSameNameAsItWasAndNoTemporaryFile) {
  // At 23 to 26 bytes a line this is over 115,000 bytes of CSV against a limit of 16,384, so the
  // write fails part of the way.
  std::vector<Record> large;
  for (int i = 0; i < 5000; ++i) large.push_back({{"website", "https://site" + std::to_string(i) + ".example/"}});
  for (const std::string format : {"csv", "xlsx"}) {
    SCOPED_TRACE(format);
    test::TempFolder folder;
    std::filesystem::path first;
    std::string earlier_content, message;
    // Retries when the two exports happen to straddle a second boundary and so differ in name.
    for (int attempt = 0; attempt < 5 && (first.empty() || message.find(first.string()) == std::string::npos);
         ++attempt) {
      std::filesystem::remove_all(folder / "exports");
      first = export_rows({{{"website", "first"}}}, folder / "exports", "website_contacts", format).path;
      earlier_content = file_bytes(first);
      message = with_file_size_limit(16 * 1024, [&] {
        return export_error([&] { export_rows(large, folder / "exports", "website_contacts", format); });
      });
    }
    // The failed export reports the name without a suffix, the same as that of the first file. The
    // loop above relies on this to tell that both exports fell into one second.
    EXPECT_THAT(message, HasSubstr("Cannot write " + first.string() + ": "));
    if (format == "csv") {
      EXPECT_THAT(message, HasSubstr("File too large"));
    }
    EXPECT_EQ(file_bytes(first), earlier_content);
    // A single entry means that neither a _2 file nor a temporary file remains.
    EXPECT_EQ(files_in(folder / "exports"), 1u);
  }
}

}  // namespace
}  // namespace ft
