/*
 * Runs the export subcommand on stores the tests fill themselves, and checks the printed path, the
 * file's content and what remains in the export folder. The later tests interrupt exports midway:
 * an inotify watch reports the temporary file, the running program is signalled, and the folder is
 * listed afterwards. For that the watch must be in place before the program starts, and the store
 * must be large enough that the signal arrives before the export is done.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "../support/temp_folder.h"
#include "cli_runner.h"
#include "running_cli.h"
#include "store/sqlite_database.h"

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

// run_export reads both paths at the time of the call, so a test may change out first; the folder
// "data" is not there until a store is created.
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
  SqliteDatabase db(db_path);
  db.save_website_scan({"https://acme.example/", "info@acme.example", "", "", "", "Done"});
  db.save_website_scan({"https://beta.example/", "", "", "", "", "No contacts found"});

  auto result = run_export("website_scans", "csv");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  ASSERT_FALSE(result.out.empty());
  EXPECT_EQ(result.out.back(), '\n');
  // Drops the newline after the path, which would otherwise become part of the file name.
  const std::filesystem::path written = result.out.substr(0, result.out.size() - 1);
  EXPECT_EQ(written.parent_path(), out);
  EXPECT_THAT(written.filename().string(), StartsWith("website_contacts_"));
  const std::string csv = file_bytes(written);
  // The file starts with the UTF-8 byte order mark, and id 2 comes before id 1, which shows the
  // newest-first order. The match stops before scanned_at, which depends on the clock.
  EXPECT_THAT(csv, StartsWith("\xEF\xBB\xBFid,website,email,phone,social_links,contact_page,status,scanned_at\n"
                              "2,https://beta.example/,,,,,No contacts found,"));
  EXPECT_THAT(csv, HasSubstr("\n1,https://acme.example/,info@acme.example,,,,Done,"));
}

TEST_F(ExportCommand, NamesEachTableByItsPrefix) {
  SqliteDatabase db(db_path);
  Lead lead;
  lead.name = "Acme";
  lead.maps_url = "https://maps.example/acme";
  db.save_lead(lead);
  DirectoryRow row;
  row.provider = "sortlist";
  row.source_id = "acme";
  db.save_directory_lead(row);
  // The file prefix differs from the table name for leads, which become "google_leads_".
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
  SqliteDatabase db(db_path);
  // Two texts exceed 32,767 characters, 40,000 and 33,000, both in one row; the count of 2 in the
  // message is therefore of cells, not rows.
  db.save_website_scan({"https://acme.example/", std::string(40000, 'a'), "", "", "", std::string(33000, 's')});
  db.save_website_scan({"https://beta.example/", "", "", "", "", "No contacts found"});

  auto workbook = run_export("website_scans", "xlsx");
  ASSERT_EQ(workbook.exit_code, 0) << workbook.err;
  const std::filesystem::path written = workbook.out.substr(0, workbook.out.size() - 1);
  EXPECT_EQ(workbook.err, "2 cells of " + written.filename().string() +
                              " were longer than the 32,767 characters an Excel cell holds and were cut to fit.\n");
  EXPECT_TRUE(std::filesystem::is_regular_file(written));

  // CSV has no such cell limit, so the same rows must give no warning.
  auto csv = run_export("website_scans", "csv");
  ASSERT_EQ(csv.exit_code, 0) << csv.err;
  EXPECT_EQ(csv.err, "");
}

TEST_F(ExportCommand, AnEmptyTableIsRefusedWithoutWritingAnything) {
  // No store exists yet: export must report the empty table without creating the database.
  auto missing_store = run_export("leads", "csv");
  EXPECT_EQ(missing_store.exit_code, 2);
  EXPECT_EQ(missing_store.err, "No Google leads have been saved yet.\n");
  EXPECT_FALSE(std::filesystem::exists(db_path));

  // Now the store exists but its table is empty, and the export folder must still not be created.
  SqliteDatabase db(db_path);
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
    // args[2] exists in each case, the shortest having three words.
    EXPECT_EQ(result.exit_code, 2) << args[2];
    EXPECT_THAT(result.err, HasSubstr("usage: ferntrace-cli export")) << args[2];
    EXPECT_TRUE(result.out.empty());
  }
}

TEST_F(ExportCommand, AnExportThatCannotBeWrittenFailsWithTheReason) {
  SqliteDatabase(db_path).save_website_scan({"https://acme.example/", "", "", "", "", "Done"});
  // The parent folder "missing" does not exist either; export creates the last folder of the path
  // but not its parents.
  out = folder / "missing" / "exports";
  auto result = run_export("website_scans", "csv");
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_THAT(result.err, HasSubstr("Cannot create the export folder " + out.string() + ": No such file or directory"));
  EXPECT_TRUE(result.out.empty());
}

// Enough scan rows that writing their export takes a noticeable moment.
void store_many_scans(const std::filesystem::path& db_path, int count) {
  // Creates the tables before the raw connection inserts into them. The braces matter: with
  // parentheses this line would declare a variable named db_path.
  SqliteDatabase{db_path};
  sqlite3* connection = nullptr;
  sqlite3_open(db_path.c_str(), &connection);
  // The recursive query counts from 1 to count, and a single INSERT runs as one transaction, far
  // quicker than saving row by row.
  const std::string sql =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
      ") INSERT INTO website_scans (website, email, phone, social_links, contact_page, status, scanned_at) "
      "SELECT 'https://site' || i || '.example/', 'info@site' || i || '.example', '+44 20 7946 0000', "
      "'https://facebook.com/site' || i, 'https://site' || i || '.example/contact', "
      "'Contacts found (3 pages scanned)', '2026-12-18T07:00:00+00:00' FROM n";
  const int result = sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, nullptr);
  // Closed before the check, so that a failed insert does not leave the connection open.
  sqlite3_close(connection);
  ASSERT_EQ(result, SQLITE_OK);
}

// Tells when a file whose name ends in ".tmp" appears in a folder.
class TemporaryFileWatch {
 public:
  explicit TemporaryFileWatch(const std::filesystem::path& folder) : descriptor_(inotify_init1(IN_CLOEXEC)) {
    // inotify can watch only a folder that exists, so it is created here and not left to the
    // export.
    std::filesystem::create_directories(folder);
    inotify_add_watch(descriptor_, folder.c_str(), IN_CREATE);
  }
  ~TemporaryFileWatch() { close(descriptor_); }

  bool wait_for_one() {
    // The buffer is read as inotify_event records, so it needs their alignment.
    alignas(inotify_event) char buffer[4096];
    pollfd ready{descriptor_, POLLIN, 0};
    // Each wait lasts up to 30 seconds; a timeout or an error ends the loop and gives false.
    while (poll(&ready, 1, 30000) == 1) {
      const ssize_t length = read(descriptor_, buffer, sizeof buffer);
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && std::string_view(event->name).ends_with(".tmp")) return true;
        // Records vary in length: len covers the name with its padding, so a 16-byte header with
        // len 32 moves at by 48.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return false;
  }

 private:
  int descriptor_;
};

// The order of a directory listing is unspecified, so callers compare folders holding at most one
// file.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

// Each export is signalled while it writes its file.
TEST_F(ExportCommand, AnInterruptedExportRemovesItsFileAndAKilledOnesIsRemovedByTheNext) {
  store_many_scans(db_path, 100000);
  const auto export_signalled_while_writing = [&](int signal_number) {
    // Set up before the program starts; a temporary file created earlier would go unnoticed.
    TemporaryFileWatch watch(out);
    RunningCli cli(
        {"export", "--table", "website_scans", "--format", "csv", "--out", out.string(), "--db", db_path.string()});
    EXPECT_TRUE(watch.wait_for_one());
    kill(cli.pid(), signal_number);
    // An export that finished first would return 0 here, so the check also proves that the signal
    // came in time.
    EXPECT_EQ(cli.wait_for_exit(), 128 + signal_number) << "the export ended before the signal came";
    EXPECT_EQ(cli.out(), "");
  };

  for (const int signal_number : {SIGTERM, SIGINT}) {
    export_signalled_while_writing(signal_number);
    EXPECT_THAT(names_in(out), ::testing::IsEmpty()) << strsignal(signal_number);
  }

  // SIGKILL cannot be handled, so the temporary file stays behind, and the next export has to
  // clear it away.
  export_signalled_while_writing(SIGKILL);
  const std::vector<std::string> left = names_in(out);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_THAT(left[0], ::testing::MatchesRegex(R"(\.website_contacts_[0-9]{8}_[0-9]{6}\.csv\.[0-9]+\.tmp)"));
  const auto next = run_export("website_scans", "csv");
  ASSERT_EQ(next.exit_code, 0) << next.err;
  // Exactly one name remains, that of the new export, so the leftover is gone and no temporary
  // file was added.
  EXPECT_EQ(names_in(out), std::vector<std::string>{
                               std::filesystem::path(next.out.substr(0, next.out.size() - 1)).filename().string()});
}

// Two exports in one second: the second names its file apart instead of replacing the first.
TEST_F(ExportCommand, ASecondExportInTheSameSecondPrintsAFileOfItsOwn) {
  SqliteDatabase(db_path).save_website_scan({"https://acme.example/", "", "", "", "", "Done"});
  std::string first, second;
  // Two runs may fall into different seconds, so up to five pairs are tried until the second path
  // begins like the first. Cutting 5 characters removes ".csv\n"; testing for an empty first path
  // beforehand keeps that subtraction from wrapping around.
  for (int attempt = 0; attempt < 5 && (first.empty() || second.find(first.substr(0, first.size() - 5)) != 0);
       ++attempt) {
    // Files of an earlier attempt could otherwise occupy names and change the suffix.
    std::filesystem::remove_all(out);
    first = run_export("website_scans", "csv").out;
    second = run_export("website_scans", "csv").out;
  }
  // Stops the test before the cuts below if the loop ended without a printed path.
  ASSERT_THAT(first, ::testing::EndsWith(".csv\n"));
  EXPECT_EQ(second, first.substr(0, first.size() - 5) + "_2.csv\n");
  EXPECT_TRUE(std::filesystem::is_regular_file(first.substr(0, first.size() - 1)));
  EXPECT_TRUE(std::filesystem::is_regular_file(second.substr(0, second.size() - 1)));
}

}  // namespace
}  // namespace ft::test
