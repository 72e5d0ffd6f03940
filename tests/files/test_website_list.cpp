/*
 * Checks how a list of websites is turned into addresses, first from plain cell values and then
 * from files on disk. The value tests fix the normalising, splitting and duplicate rules that the
 * file tests rely on when they name the addresses a file yields. Files come either from the test
 * data folder or from a temporary folder that a test fills before it reads. Failures pass through
 * one helper that puts a word for the exception type in front of its message, so one comparison of
 * strings covers both the kind of error and its text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "core/errors.h"
#include "files/crafted_workbook.h"
#include "files/file_error.h"
#include "files/website_list.h"
#include "support/temp_folder.h"

namespace ft {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::filesystem::path FIXTURES = FT_TEST_DATA_DIR;

TEST(WebsitesFromValues, PicksDistinctNormalisedAddresses) {
  struct Case {
    const char* description;
    std::vector<std::string> values;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"spellings of one host collapse; another scheme stays apart",
       {"acme.example", "https://ACME.example", "acme.example/", "http://acme.example"},
       {"https://acme.example/", "http://acme.example/"}},
      {"the case of a path is kept",
       {"https://beta.example/Path", "https://beta.example/path", "beta.example/Path#top"},
       {"https://beta.example/Path", "https://beta.example/path"}},
      {"whole-cell header words in any case are skipped",
       {"Website", " URLS ", "domains", "DOMAIN", "url", "websites", "acme.example"},
       {"https://acme.example/"}},
      {"a cell of two words is no header but holds a space",
       {"website url", "acme.example"},
       {"https://acme.example/"}},
      {"separators split one cell into several addresses",
       {"a.example; b.example | c.example", "d.example\ne.example", "f.example,,g.example\r\n"},
       {"https://a.example/", "https://b.example/", "https://c.example/", "https://d.example/", "https://e.example/",
        "https://f.example/", "https://g.example/"}},
      {"e-mail addresses are not websites", {"info@acme.example", "mailto:info@acme.example"}, {}},
      {"an address among words is cut out; of two only the first counts",
       {"see HTTPS://gamma.example/x for more", "http://a.example http://b.example"},
       {"https://gamma.example/x", "http://a.example/"}},
      {"a scheme followed by nothing is no address", {"http:// acme.example"}, {}},
      {"a host with a space is dropped", {"bad host.example", "bad\u00A0host.example"}, {}},
      {"empty and blank values are skipped", {"", "   ", "\t\n"}, {}},
      {"a repeat keeps the place of its first occurrence",
       {"b.example", "a.example", "B.EXAMPLE", "c.example"},
       {"https://b.example/", "https://a.example/", "https://c.example/"}},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, and the description tells which row failed.
  for (const auto& c : cases) EXPECT_EQ(websites_from_values(c.values), c.expected) << c.description;
}

// Handlers are tried from top to bottom, and one for a base class also takes the errors derived
// from it, so moving FileError ahead of UnreadableFile could turn "unreadable" into "failed". An
// exception of another type is not turned into text and fails the calling test.
std::string error_of(const std::filesystem::path& path) {
  try {
    read_website_file(path);
  } catch (const InvalidArgument& error) {
    return std::string("refused: ") + error.what();
  } catch (const UnreadableFile& error) {
    return std::string("unreadable: ") + error.what();
  } catch (const FileError& error) {
    return std::string("failed: ") + error.what();
  }
  return "no error";
}

// An empty path has no extension either, yet it gets the message about an existing file: that
// check comes before the one on the file type. The extension of list.txt.bak is .bak, the part
// from the last dot on, so the .txt inside the name does not help.
TEST(ReadWebsiteFile, RefusesWhatIsNoWebsiteListFile) {
  test::TempFolder folder;
  // The stream is a temporary that dies at the end of its statement, so the text is flushed and
  // the file closed before anything reads it.
  std::ofstream(folder / "list.json") << "acme.example\n";
  std::ofstream(folder / "list") << "acme.example\n";
  std::ofstream(folder / "list.txt.bak") << "acme.example\n";
  const std::string select = "refused: Select an existing website list file.";
  const std::string supported = "refused: Supported file types are TXT, CSV, XLSX, and XLS.";
  EXPECT_EQ(error_of(""), select);
  EXPECT_EQ(error_of(folder / "missing.txt"), select);
  EXPECT_EQ(error_of(folder.path()), select);
  EXPECT_EQ(error_of(folder / "list.json"), supported);
  EXPECT_EQ(error_of(folder / "list"), supported);
  EXPECT_EQ(error_of(folder / "list.txt.bak"), supported);
}

TEST(ReadWebsiteFile, ReadsATextFileWithByteOrderMarkAndCrLf) {
  // ElementsAre wants exactly these four in this order, so a byte order mark left sticking to an
  // address would fail the test.
  EXPECT_THAT(read_website_file(FIXTURES / "files" / "bom-crlf.txt"),
              ElementsAre("https://acme.example/", "http://acme.example/", "https://gamma.example/x",
                          "https://delta.example/"));
}

TEST(ReadWebsiteFile, TheExtensionDecidesInAnyCase) {
  test::TempFolder folder;
  std::ofstream(folder / "LIST.TXT") << "acme.example\n";
  // The header word is skipped, so both files yield the same single address. The two names differ
  // in their extension, so they stay two files even where the file system ignores case.
  std::ofstream(folder / "list.CSV") << "website\nacme.example\n";
  EXPECT_THAT(read_website_file(folder / "LIST.TXT"), ElementsAre("https://acme.example/"));
  EXPECT_THAT(read_website_file(folder / "list.CSV"), ElementsAre("https://acme.example/"));
}

TEST(ReadWebsiteFile, ReadsACsvFileSkippingItsHeaderLine) {
  EXPECT_THAT(read_website_file(FIXTURES / "files" / "with-header.csv"),
              ElementsAre("https://acme.example/", "https://delta.example/", "https://epsilon.example/",
                          "https://zeta.example/", "https://iota.example/", "https://kappa.example/"));
}

TEST(ReadWebsiteFile, AFileWithoutAnAddressGivesAnEmptyList) {
  test::TempFolder folder;
  std::ofstream(folder / "none.txt") << "Website\ninfo@acme.example\n\n";
  // Opening the stream is enough to create a file of zero bytes. As a CSV file it is an empty
  // list, whereas a zero-byte .xlsx, tested further down, is an error.
  std::ofstream(folder / "empty.csv");
  EXPECT_THAT(read_website_file(folder / "none.txt"), IsEmpty());
  EXPECT_THAT(read_website_file(folder / "empty.csv"), IsEmpty());
}

TEST(ReadWebsiteFile, ACsvFileThatCannotBeParsedFailsNamingTheFile) {
  const auto files = FIXTURES / "files";
  EXPECT_EQ(error_of(files / "latin1.csv"), "unreadable: Cannot read " + (files / "latin1.csv").string() +
                                                ": it is not UTF-8 text (line 2); save it as CSV UTF-8 and try again");
  EXPECT_EQ(error_of(files / "too-wide.csv"),
            "unreadable: Cannot read " + (files / "too-wide.csv").string() + ": line 2 has 2 fields, but line 1 has 1");
}

std::vector<std::string> expected_workbook_websites() {
  // If the file cannot be opened, the first getline fails and the result is an empty vector, not
  // an error.
  std::ifstream in(FIXTURES / "workbooks" / "websites.expected.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ReadWebsiteFile, ReadsTheFirstSheetOfEveryKindOfWorkbook) {
  const auto expected = expected_workbook_websites();
  // Stops the test when the expected list is missing or cut short, since the comparisons below
  // would then mean nothing.
  ASSERT_EQ(expected.size(), 10u);
  for (const char* name : {"websites-shared-strings.xlsx", "websites-inline-strings.xlsx", "websites.xls"}) {
    EXPECT_EQ(read_website_file(FIXTURES / "workbooks" / name), expected) << name;
  }
}

TEST(ReadWebsiteFile, AWorkbookIsReadByItsContentWhateverItsExtensionSays) {
  test::TempFolder folder;
  // The two fixtures swap extensions: the older binary format is named .xlsx and the zip-based one
  // .xls. A reader that chose its parser by the name would fail on both.
  std::filesystem::copy_file(FIXTURES / "workbooks" / "websites.xls", folder / "really-xls.xlsx");
  std::filesystem::copy_file(FIXTURES / "workbooks" / "websites-shared-strings.xlsx", folder / "really-xlsx.xls");
  const auto expected = expected_workbook_websites();
  EXPECT_EQ(read_website_file(folder / "really-xls.xlsx"), expected);
  EXPECT_EQ(read_website_file(folder / "really-xlsx.xls"), expected);
}

// Each refusal says which kind of file it is: damaged, protected by a password, older, or no
// workbook at all.
TEST(ReadWebsiteFile, AWorkbookThatCannotBeReadFailsWithAClearReason) {
  test::TempFolder folder;
  std::ofstream(folder / "empty.xlsx");
  const auto workbooks = FIXTURES / "workbooks";
  const std::string password = "the workbook is protected by a password; save it without one and pick it again";
  const std::string older =
      "the workbook is in the format of Excel 4.0 or earlier, which cannot be read; save it as XLSX or XLS in the "
      "spreadsheet program and pick it again";
  struct Case {
    std::filesystem::path path;
    std::string reason;
  };
  // An XLSX file protected by a password is stored as a compound file rather than a zip, so it
  // must not be reported as a damaged zip. A compound file without a workbook stream is likewise
  // told apart from one that holds a workbook too old to read.
  const Case cases[] = {
      {workbooks / "damaged.xlsx", "it is damaged or not a zip file (Not a zip archive)"},
      {workbooks / "renamed-text.xls", "it is not an Excel workbook (neither XLSX nor XLS)"},
      {folder / "empty.xlsx", "the file is empty, not an Excel workbook"},
      {workbooks / "xls" / "encrypted.xlsx", password},
      {workbooks / "xls" / "password.xls", password},
      {workbooks / "xls" / "biff4.xls", older},
      {workbooks / "xls" / "biff3-in-compound-file.xls", older},
      {workbooks / "xls" / "word-document.xls",
       "it is not an Excel workbook (its compound file holds no workbook stream)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(c.path), "unreadable: Cannot read " + c.path.string() + ": " + c.reason);
  }
}

TEST(ReadWebsiteFile, FollowsTheWorkbooksOwnSheetOrder) {
  // Its first sheet in workbook order is the part sheet2.xml, named by the second relationship.
  EXPECT_THAT(read_website_file(FIXTURES / "workbooks" / "first-sheet-not-sheet1.xlsx"),
              ElementsAre("https://first.example/", "https://second-row.example/"));
}

// A value as long as a spreadsheet cell can hold reads; one character more refuses the list, so
// that one huge line or cell cannot take many times its size in memory.
TEST(ReadWebsiteFile, RefusesALineOrCellLongerThanASpreadsheetCell) {
  test::TempFolder folder;
  const std::string accent = "\xC3\xA9";  // two bytes, one character
  std::string longest;
  // 32,767 characters of two bytes make 65,534 bytes, so a limit that counted bytes would refuse
  // this value. One more accent makes 32,768 characters, just over the limit.
  for (int i = 0; i < 32'767; ++i) longest += accent;
  const std::string too_long = longest + accent;
  // Puts a good address ahead of the value under test, so a successful read has something to
  // return and a refusal shows that the whole file is given up, not just the long value.
  const auto write = [&](const std::string& name, const std::string& value) {
    const auto path = folder / name;
    if (path.extension() == ".xlsx") {
      test::write_crafted_workbook(path,
                                   test::inline_string_row("", "acme.example") + test::inline_string_row("", value));
    } else {
      // Binary mode keeps the line ends as written on platforms that would otherwise translate
      // them.
      std::ofstream(path, std::ios::binary) << "acme.example\n" << value << "\n";
    }
    return path;
  };
  for (const char* extension : {".txt", ".csv", ".xlsx"}) {
    // The long run of accents is no address and is left out without an error, so acme.example
    // alone comes back.
    EXPECT_THAT(read_website_file(write(std::string("longest") + extension, longest)),
                ElementsAre("https://acme.example/"))
        << extension;
    const auto path = write(std::string("too-long") + extension, too_long);
    EXPECT_EQ(error_of(path), "refused: Cannot read " + path.string() +
                                  ": a line or cell holds more than 32767 characters, more than a spreadsheet cell "
                                  "can; check that this is a list of websites")
        << extension;
  }
}

}  // namespace
}  // namespace ft
