#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <pugixml.hpp>
#include <regex>
#include <sstream>

#include "files/export.h"
#include "files/zip_archive.h"
#include "support/ordinary_user.h"
#include "support/temp_folder.h"

namespace ft {
namespace {

using ::testing::HasSubstr;

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::size_t files_in(const std::filesystem::path& folder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

std::string export_error(const std::function<void()>& action) {
  try {
    action();
  } catch (const FileError& error) {
    return error.what();
  }
  return "no error";
}

const std::vector<Record> mixed_records{
    {{"id", std::int64_t{7}}, {"website", "https://acme.example/"}, {"email", "a@acme.example, b@acme.example"}},
    {{"id", std::int64_t{6}}, {"website", "https://beta.example/"}, {"status", "Say \"hi\"\nthen go"}},
    {{"email", Value{}}, {"website", "=1+1"}, {"note", "Café ÿ"}},
};

TEST(ExportCsv, WritesAHeaderOfAllFieldsAndQuotesOnlyWhereNeeded) {
  test::TempFolder folder;
  const auto path = export_rows(mixed_records, folder / "exports", "website_contacts", "csv");
  EXPECT_EQ(path.parent_path(), folder / "exports");
  EXPECT_EQ(file_bytes(path),
            "\xEF\xBB\xBF"
            "id,website,email,status,note\n"
            "7,https://acme.example/,\"a@acme.example, b@acme.example\",,\n"
            "6,https://beta.example/,,\"Say \"\"hi\"\"\nthen go\",\n"
            ",=1+1,,,Café ÿ\n");
}

TEST(ExportCsv, ARowOfOneEmptyFieldIsNotABlankLine) {
  test::TempFolder folder;
  const auto path = export_rows({{{"website", "a"}}, {{"website", ""}}, {{"website", Value{}}}}, folder.path(),
                                "website_contacts", "csv");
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
  const auto path = export_rows(mixed_records, folder.path(), "directory_leads", "xlsx");
  const std::string after = local_now();
  const std::string name = path.filename().string();
  ASSERT_TRUE(std::regex_match(name, std::regex(R"(directory_leads_\d{8}_\d{6}\.xlsx)"))) << name;
  const std::string stamp = name.substr(16, 15);
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, after);
}

TEST(Export, TwoExportsInOneSecondLeaveOneFileWithTheLaterContent) {
  test::TempFolder folder;
  std::filesystem::path first, second;
  // Retries when the two calls happen to straddle a second boundary.
  for (int attempt = 0; attempt < 5 && (first.empty() || first != second); ++attempt) {
    std::filesystem::remove_all(folder / "exports");
    first = export_rows({{{"website", "first"}}}, folder / "exports", "website_contacts", "csv");
    second = export_rows({{{"website", "second"}}}, folder / "exports", "website_contacts", "csv");
  }
  ASSERT_EQ(first, second);
  EXPECT_EQ(files_in(folder / "exports"), 1u);
  EXPECT_EQ(file_bytes(second), "\xEF\xBB\xBFwebsite\nsecond\n");
}

TEST(Export, RecreatesADeletedExportFolderButNotItsParent) {
  test::TempFolder folder;
  const auto exports = folder / "exports";
  export_rows(mixed_records, exports, "website_contacts", "csv");
  std::filesystem::remove_all(exports);
  EXPECT_TRUE(std::filesystem::exists(export_rows(mixed_records, exports, "website_contacts", "xlsx")));

  const auto orphan = folder / "gone" / "exports";
  EXPECT_THAT(export_error([&] { export_rows(mixed_records, orphan, "website_contacts", "csv"); }),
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
    const std::string message = test::run_as_ordinary_user([&] {
      return export_error([&] { export_rows(mixed_records, exports, "website_contacts", ext); });
    });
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
  for (auto cell : sheet.select_nodes("//*[local-name()='c']")) {
    auto node = cell.node();
    if (node.child("f")) cells.push_back(std::string(node.attribute("r").value()) + ":formula");
    std::string text = node.child("v") ? node.child("v").text().get() : node.child("is").child("t").text().get();
    cells.push_back(std::string(node.attribute("r").value()) + ":" + node.attribute("t").value() + ":" + text);
  }
  return cells;
}

TEST(ExportXlsx, WritesTextAsTextCellsAndWholeNumbersAsNumbers) {
  test::TempFolder folder;
  const auto path = export_rows(mixed_records, folder.path(), "website_contacts", "xlsx");
  ZipArchive archive(path);
  EXPECT_THAT(archive.read("xl/workbook.xml").value(), HasSubstr("<sheet name=\"Sheet1\""));
  EXPECT_THAT(archive.read("xl/workbook.xml").value(), Not(HasSubstr("<sheet name=\"Sheet2\"")));
  EXPECT_THAT(sheet_cells(path),
              ::testing::ElementsAre("A1:inlineStr:id", "B1:inlineStr:website", "C1:inlineStr:email",
                                     "D1:inlineStr:status", "E1:inlineStr:note",  //
                                     "A2::7", "B2:inlineStr:https://acme.example/",
                                     "C2:inlineStr:a@acme.example, b@acme.example",  //
                                     "A3::6", "B3:inlineStr:https://beta.example/",
                                     "D3:inlineStr:Say \"hi\"\nthen go",  //
                                     "B4:inlineStr:=1+1", "E4:inlineStr:Café ÿ"));
}

// A cell longer than a worksheet can hold must not silently come out empty.
TEST(ExportXlsx, ATextTooLongForACellFailsNamingTheCellAndLeavesNoFile) {
  test::TempFolder folder;
  const std::vector<Record> rows{{{"website", "a.example"}}, {{"website", "b.example"}, {"note", std::string(40000, 'x')}}};
  const std::string message = export_error([&] { export_rows(rows, folder.path(), "website_contacts", "xlsx"); });
  EXPECT_THAT(message, HasSubstr("Cannot write " + folder.path().string() + "/website_contacts_"));
  EXPECT_THAT(message, HasSubstr(": row 3, column \"note\": "));
  EXPECT_EQ(files_in(folder.path()), 0u);
}

}  // namespace
}  // namespace ft
