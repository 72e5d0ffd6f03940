/*
 * Checks where the program keeps its store and exports when no path is given. Each test copies the
 * executable into a bin folder of its own, sets the permissions and environment that steer the
 * choice, and runs the copy inside run_as_ordinary_user, because root could write to a read-only
 * folder regardless. The result is judged by the exported path or by the rows found in the
 * expected store.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../support/ordinary_user.h"
#include "../support/temp_folder.h"
#include "cli_runner.h"
#include "ferntrace/version.h"
#include "store/sqlite_database.h"

namespace ft::test {
namespace {

namespace fs = std::filesystem;

TEST(CliVersion, PrintsTheProjectVersion) {
  const CliResult result = run_cli({"--version"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, std::string("ferntrace-cli ") + ft::VERSION + "\n");
  EXPECT_EQ(result.err, "");
}

// The files are created by the test but used by a program run inside run_as_ordinary_user,
// possibly under another user, so everyone gets full access.
void open_to_everyone(const fs::path& root) {
  fs::permissions(root, fs::perms::all);
  for (const auto& entry : fs::recursive_directory_iterator(root)) fs::permissions(entry.path(), fs::perms::all);
}

// Mode 0555: the program can still be started from the folder, but no write bit is left.
constexpr auto READ_ONLY = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;

// A copy of ferntrace-cli in a folder of its own, as an installed or a portable one.
TEST(CliDataLocation, TheStoreAndExportsFollowWhetherTheProgramsFolderIsWritable) {
  struct Case {
    const char* name;
    bool program_folder_writable;
    const char* data_home;  // $XDG_DATA_HOME, relative to the test folder when it does not start with '/'
    fs::path store;         // where leads.db and exports/ should be, relative to the test folder
    fs::path exports;
  };
  const Case cases[] = {
      {"portable folder", true, nullptr, "bin/data/leads.db", "bin/exports"},
      {"installed, no data home set", false, nullptr, "home/.local/share/ferntrace/leads.db",
       "home/.local/share/ferntrace/exports"},
      {"installed, data home set", false, "xdg", "xdg/ferntrace/leads.db", "xdg/ferntrace/exports"},
      {"installed, relative data home ignored", false, "-relative", "home/.local/share/ferntrace/leads.db",
       "home/.local/share/ferntrace/exports"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    fs::create_directories(folder / "bin");
    fs::create_directories(folder / "home");
    const fs::path program = folder / "bin" / "ferntrace-cli";
    fs::copy_file(FT_CLI_PATH, program);
    // The store exists only where the default should lead, so export finds rows only there.
    fs::create_directories((folder / c.store).parent_path());
    SqliteDatabase(folder / c.store)
        .save_website_scan({"https://acme.example/", "info@acme.example", "", "", "", "Done"});
    open_to_everyone(folder.path());
    // Must follow open_to_everyone, which would give bin its write bits back.
    if (!c.program_folder_writable) fs::permissions(folder / "bin", READ_ONLY);

    std::string data_home;
    // A leading '-' marks a value to be passed on as a relative path: "-relative" becomes
    // "relative", while "xdg" becomes an absolute path under the test folder.
    if (c.data_home) data_home = c.data_home[0] == '-' ? std::string(c.data_home + 1) : (folder / c.data_home).string();
    const std::string outcome = run_as_ordinary_user([&] {
      setenv("HOME", (folder / "home").c_str(), 1);
      if (c.data_home) {
        setenv("XDG_DATA_HOME", data_home.c_str(), 1);
      } else {
        // Keeps a value from the environment of the test run itself from deciding the case.
        unsetenv("XDG_DATA_HOME");
      }
      const CliResult result = run_cli_at(program.string(), {"export", "--table", "website_scans", "--format", "csv"});
      // Exit code and both streams travel back as one string, so success looks like "0|" followed
      // by the printed path.
      return std::to_string(result.exit_code) + "|" + result.out + result.err;
    });
    // Only the start is compared, as the rest of the file name differs from run to run.
    EXPECT_THAT(outcome, ::testing::StartsWith("0|" + (folder / c.exports / "website_contacts_").string()));
    // In the portable case the test made bin/data itself; in the others its absence shows that the
    // program did not put a store beside itself.
    EXPECT_EQ(fs::exists(folder / "bin" / "data"), c.program_folder_writable);
  }
}

TEST(CliDataLocation, AMissingDataHomeIsCreatedForTheFirstStore) {
  TempFolder folder;
  fs::create_directories(folder / "bin");
  const fs::path program = folder / "bin" / "ferntrace-cli";
  fs::copy_file(FT_CLI_PATH, program);
  open_to_everyone(folder.path());
  fs::permissions(folder / "bin", READ_ONLY);
  const fs::path data_home = folder / "fresh" / "share";           // no part of it exists yet
  std::ofstream(folder / "sites.txt") << "http://127.0.0.1:1/\n";  // refused at once, yet stored
  fs::permissions(folder / "sites.txt", fs::perms::all);
  const std::string outcome = run_as_ordinary_user([&] {
    setenv("XDG_DATA_HOME", data_home.c_str(), 1);
    return std::to_string(run_cli_at(program.string(), {"scan-list", (folder / "sites.txt").string()}).exit_code);
  });
  EXPECT_EQ(outcome, "0");
  // One row for the one address in sites.txt; a store written elsewhere would not be counted here.
  EXPECT_EQ(SqliteDatabase(data_home / "ferntrace" / "leads.db").get_scans().size(), 1u);
}

}  // namespace
}  // namespace ft::test
