/*
 * Drives the SQLite store into failures and checks the message, the code and what is left behind:
 * files that are no database, folders that cannot be made, read-only stores and locks held by
 * another connection. Two helpers turn a thrown DatabaseError into a value to compare. The lock
 * tests hold a transaction on a second connection, which must end before the final checks can read
 * or write.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "store/sqlite_connection.h"
#include "store/sqlite_database.h"
#include "support/ordinary_user.h"
#include "support/temp_folder.h"

namespace ft {
namespace {

using Clock = std::chrono::steady_clock;

// Other exception types pass through and fail the test. The fixed text for success is compared as
// well, so it must stay unlike any real message.
std::string error_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const DatabaseError& error) {
    return error.what();
  }
  return "no error";
}

// SQLite result codes are not negative, so -1 for no error cannot be mistaken for SQLITE_OK, which
// is 0 and is an expected result below.
int sqlite_code_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const DatabaseError& error) {
    return error.sqlite_code();
  }
  return -1;
}

TEST(DatabaseFaults, AFileThatIsNotADatabaseFailsAtConstruction) {
  test::TempFolder folder;
  const auto path = folder / "leads.db";
  // The temporary stream closes at the end of this statement, so all 2000 bytes are on disk before
  // the store opens the file.
  std::ofstream(path) << std::string(2000, 'x');
  const std::string message = error_of([&] { SqliteDatabase db(path); });
  EXPECT_NE(message.find("file is not a database"), std::string::npos) << message;
  EXPECT_NE(message.find(path.string()), std::string::npos) << message;
}

TEST(DatabaseFaults, AnEmptyFileBecomesANewStore) {
  test::TempFolder folder;
  const auto path = folder / "leads.db";
  // Leaves a file of zero bytes, which SQLite takes for an empty database, unlike the file full of
  // text above.
  std::ofstream{path};
  SqliteDatabase db(path);
  Lead lead;
  lead.name = "Acme";
  EXPECT_TRUE(db.save_lead(lead));
}

TEST(DatabaseFaults, AFolderThatCannotBeCreatedIsNamed) {
  test::TempFolder folder;
  // Two levels are missing. The store creates the last folder but not its parent, so the attempt
  // fails and must leave nothing behind.
  const auto path = folder / "missing" / "data" / "leads.db";
  const std::string message = error_of([&] { SqliteDatabase db(path); });
  EXPECT_NE(message.find("Cannot create the folder " + (folder / "missing" / "data").string()), std::string::npos)
      << message;
  EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

TEST(DatabaseFaults, AReadOnlyStoreCanBeReadButRefusesSaves) {
  test::TempFolder folder;
  const auto path = folder / "leads.db";
  // The temporary store closes at the end of this statement, before the file is made read-only.
  SqliteDatabase(path).save_website_scan({"https://acme.example/", "", "", "", "", "Done"});
  std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
  std::filesystem::permissions(path, std::filesystem::perms(0444));

  // File modes do not hold back the superuser, so the attempt runs as an ordinary user. What
  // happened comes back as one string.
  const std::string outcome = test::run_as_ordinary_user([&] {
    std::string text;
    try {
      SqliteDatabase db(path);
      // Kept outside the result so that the error text is added to it: the outcome then proves
      // that the read worked and the save alone failed.
      text = std::to_string(db.get_scans().size()) + " row;";
      db.save_website_scan({"https://beta.example/", "", "", "", "", "Done"});
      return text + "saved";
    } catch (const DatabaseError& error) {
      return text + "error: " + error.what();
    }
  });
  EXPECT_EQ(outcome, "1 row;error: attempt to write a readonly database");
  EXPECT_EQ(SqliteDatabase(path).get_scans().size(), 1u);
}

TEST(DatabaseFaults, FailuresCarrySqlitesExtendedCode) {
  test::TempFolder folder;
  const auto not_a_database = folder / "notes.db";
  std::ofstream(not_a_database) << std::string(2000, 'x');
  EXPECT_EQ(sqlite_code_of([&] { SqliteDatabase db(not_a_database); }), SQLITE_NOTADB);

  const auto path = folder / "leads.db";
  // The braces are needed: with round brackets this would declare a variable named path. The
  // object creates the tables and closes at once.
  SqliteDatabase{path};
  sqlite::Connection connection(path);
  connection.execute("INSERT INTO leads (name, maps_url) VALUES ('Acme', 'https://maps.example/acme')");
  // The extended code names the kind of constraint; the basic one would just be SQLITE_CONSTRAINT.
  EXPECT_EQ(sqlite_code_of([&] {
              connection.execute("INSERT INTO leads (name, maps_url) VALUES ('Beta', 'https://maps.example/acme')");
            }),
            SQLITE_CONSTRAINT_UNIQUE);
  EXPECT_EQ(sqlite_code_of([&] { connection.prepare("SELECT nothing FROM nowhere"); }), SQLITE_ERROR);

  // The error is thrown for the folder, before SQLite has anything to report, so it carries
  // SQLITE_OK. Without an error the helper would give -1.
  EXPECT_EQ(sqlite_code_of([&] { SqliteDatabase db(folder / "missing" / "data" / "leads.db"); }), SQLITE_OK);
}

TEST(DatabaseFaults, ASaveToAReadOnlyStoreCarriesTheReadOnlyCode) {
  test::TempFolder folder;
  const auto path = folder / "leads.db";
  SqliteDatabase(path).save_website_scan({"https://acme.example/", "", "", "", "", "Done"});
  std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
  std::filesystem::permissions(path, std::filesystem::perms(0444));

  const std::string code = test::run_as_ordinary_user([&] {
    // Opened outside the helper, so the code it returns can come only from the save.
    SqliteDatabase db(path);
    return std::to_string(sqlite_code_of([&] {
      db.save_website_scan({"https://beta.example/", "", "", "", "", "Done"});
    }));
  });
  EXPECT_EQ(code, std::to_string(SQLITE_READONLY));
}

TEST(DatabaseFaults, AReadOnlyStoreWithoutTheLookupIndexesStillOpensForReading) {
  test::TempFolder folder;
  const auto path = folder / "leads.db";
  SqliteDatabase(path).save_website_scan({"https://acme.example/", "", "", "", "", "Done"});
  {
    sqlite::Connection connection(path);
    for (const char* name : {"leads_website", "leads_phone", "leads_name_address"}) {
      connection.execute(("DROP INDEX " + std::string(name)).c_str());
    }
  }
  std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
  std::filesystem::permissions(path, std::filesystem::perms(0444));

  const std::string outcome = test::run_as_ordinary_user([&] {
    try {
      Lead lead;
      // The same address is stored as a website scan, not as a lead, so the lookup must answer
      // new. It has to work without its index, which a read-only file cannot gain.
      lead.website = "https://acme.example/";
      SqliteDatabase db(path);
      return std::to_string(db.get_scans().size()) + " row;" + (db.lead_exists(lead) ? "duplicate" : "new");
    } catch (const DatabaseError& error) {
      return std::string("error: ") + error.what();
    }
  });
  EXPECT_EQ(outcome, "1 row;new");
}

TEST(DatabaseFaults, AnOlderStoreOpenedDuringAnotherWriteWaitsAndGainsTheIndexes) {
  test::TempFolder folder;
  const auto path = folder / "leads.db";
  SqliteDatabase{path};
  sqlite::Connection other(path);
  for (const char* name : {"leads_website", "leads_phone", "leads_name_address"}) {
    other.execute(("DROP INDEX " + std::string(name)).c_str());
  }
  // Takes the write lock at once, so the store opened below cannot add its indexes until the
  // commit.
  other.execute("BEGIN IMMEDIATE");
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    other.execute("COMMIT");
  });
  // Opening has to wait about half a second for the lock and then succeed, rather than fail or
  // skip the indexes.
  const std::string message = error_of([&] { SqliteDatabase db(path); });
  release.join();
  EXPECT_EQ(message, "no error");
  sqlite::Connection check(path);
  auto indexes = check.prepare("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'leads_%'");
  ASSERT_TRUE(indexes.step());
  EXPECT_EQ(indexes.column_text(0), "3");
}

TEST(DatabaseFaults, AWriterBlockedLongerThanFiveSecondsFailsAndLeavesNothing) {
  test::TempFolder folder;
  const auto path = folder / "leads.db";
  SqliteDatabase db(path);
  sqlite::Connection other(path);
  other.execute("BEGIN EXCLUSIVE");

  const auto started = Clock::now();
  const std::string message = error_of([&] {
    db.save_website_scan({"https://acme.example/", "", "", "", "", "Done"});
  });
  const auto waited = Clock::now() - started;
  EXPECT_EQ(message, "database is locked");
  // The bound is a little under five seconds to allow for coarse timers; it shows that the writer
  // waited and did not fail at once.
  EXPECT_GE(waited, std::chrono::milliseconds(4500));

  // The lock must go before the read below, which shows that the failed save left no row.
  other.execute("ROLLBACK");
  EXPECT_TRUE(db.get_scans().empty());
}

TEST(DatabaseFaults, AWriterWaitsForAShortLockAndThenSaves) {
  test::TempFolder folder;
  const auto path = folder / "leads.db";
  SqliteDatabase db(path);
  sqlite::Connection other(path);
  other.execute("BEGIN EXCLUSIVE");
  // Half a second is well within the wait measured in the test above, so the save blocks and then
  // goes through.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    other.execute("COMMIT");
  });
  DirectoryRow row;
  row.provider = "goodfirms";
  row.source_id = "acme";
  db.save_directory_lead(row);
  // The thread must be joined before its object is destroyed, or the program would end.
  release.join();
  EXPECT_EQ(db.get_directory_leads().size(), 1u);
}

}  // namespace
}  // namespace ft
