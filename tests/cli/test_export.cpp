#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../support/temp_folder.h"
#include "cli_runner.h"
#include "store/database.h"

namespace ft::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class ExportCommand : public ::testing::Test {
 protected:
  TempFolder folder;
  std::filesystem::path db_path = folder / "data" / "leads.db";
  std::filesystem::path out = folder / "exports";

  CliResult run_export(const std::string& table, const std::string& format) {
    return run_cli({"export", "--table", table, "--format", format, "--out", out.string(), "--db", db_path.string()});
  }
};

TEST_F(ExportCommand, WritesTheStoredRowsNewestFirstAndPrintsThePath) {
  Database db(db_path);
  db.save_website_scan({"https://acme.example/", "info@acme.example", "", "", "", "Done"});
  db.save_website_scan({"https://beta.example/", "", "", "", "", "No contacts found"});

  auto result = run_export("website_scans", "csv");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  ASSERT_FALSE(result.out.empty());
  EXPECT_EQ(result.out.back(), '\n');
  const std::filesystem::path written = result.out.substr(0, result.out.size() - 1);
  EXPECT_EQ(written.parent_path(), out);
  EXPECT_THAT(written.filename().string(), StartsWith("website_contacts_"));
  const std::string csv = file_bytes(written);
  EXPECT_THAT(csv, StartsWith("\xEF\xBB\xBFid,website,email,phone,social_links,contact_page,status,scanned_at\n"
                              "2,https://beta.example/,,,,,No contacts found,"));
  EXPECT_THAT(csv, HasSubstr("\n1,https://acme.example/,info@acme.example,,,,Done,"));
}

TEST_F(ExportCommand, NamesEachTableByItsPrefix) {
  Database db(db_path);
  Lead lead;
  lead.name = "Acme";
  lead.maps_url = "https://maps.example/acme";
  db.save_lead(lead);
  DirectoryRow row;
  row.provider = "sortlist";
  row.source_id = "acme";
  db.save_directory_lead(row);
  for (auto [table, prefix] : {std::pair{"leads", "google_leads_"}, std::pair{"directory_leads", "directory_leads_"}}) {
    auto result = run_export(table, "xlsx");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const std::filesystem::path written = result.out.substr(0, result.out.size() - 1);
    EXPECT_THAT(written.filename().string(), StartsWith(prefix));
    EXPECT_EQ(written.extension(), ".xlsx");
    EXPECT_TRUE(std::filesystem::is_regular_file(written));
  }
}

TEST_F(ExportCommand, AWorkbookWithTextsCutToTheCellLimitSaysSoOnStderrAndSucceeds) {
  Database db(db_path);
  db.save_website_scan({"https://acme.example/", std::string(40000, 'a'), "", "", "", std::string(33000, 's')});
  db.save_website_scan({"https://beta.example/", "", "", "", "", "No contacts found"});

  auto workbook = run_export("website_scans", "xlsx");
  ASSERT_EQ(workbook.exit_code, 0) << workbook.err;
  const std::filesystem::path written = workbook.out.substr(0, workbook.out.size() - 1);
  EXPECT_EQ(workbook.err, "2 cells of " + written.filename().string() +
                              " were longer than the 32,767 characters an Excel cell holds and were cut to fit.\n");
  EXPECT_TRUE(std::filesystem::is_regular_file(written));

  auto csv = run_export("website_scans", "csv");
  ASSERT_EQ(csv.exit_code, 0) << csv.err;
  EXPECT_EQ(csv.err, "");
}

TEST_F(ExportCommand, AnEmptyTableIsRefusedWithoutWritingAnything) {
  auto missing_store = run_export("leads", "csv");
  EXPECT_EQ(missing_store.exit_code, 2);
  EXPECT_EQ(missing_store.err, "No Google leads have been saved yet.\n");
  EXPECT_FALSE(std::filesystem::exists(db_path));

  Database db(db_path);
  auto empty = run_export("directory_leads", "xlsx");
  EXPECT_EQ(empty.exit_code, 2);
  EXPECT_EQ(empty.err, "No directory leads have been saved yet.\n");
  EXPECT_TRUE(empty.out.empty());
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(ExportCommand, WrongWordsAreUsageErrors) {
  const std::vector<std::vector<std::string>> cases{
      {"export", "--table", "runs", "--format", "csv"},
      {"export", "--table", "leads", "--format", "json"},
      {"export", "--format", "csv"},
      {"export", "--table", "leads"},
      {"export", "--table", "leads", "--format", "csv", "extra"},
  };
  for (const auto& args : cases) {
    auto result = run_cli(args);
    EXPECT_EQ(result.exit_code, 2) << args[2];
    EXPECT_THAT(result.err, HasSubstr("usage: ferntrace-cli export")) << args[2];
    EXPECT_TRUE(result.out.empty());
  }
}

TEST_F(ExportCommand, AnExportThatCannotBeWrittenFailsWithTheReason) {
  Database(db_path).save_website_scan({"https://acme.example/", "", "", "", "", "Done"});
  out = folder / "missing" / "exports";
  auto result = run_export("website_scans", "csv");
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_THAT(result.err, HasSubstr("Cannot create the export folder " + out.string() + ": No such file or directory"));
  EXPECT_TRUE(result.out.empty());
}

}  // namespace
}  // namespace ft::test
