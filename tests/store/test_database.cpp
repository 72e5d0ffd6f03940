/*
 * Checks what the store keeps and returns: its schema, the duplicate rules for leads, the order of
 * rows, repeated saves, runs and concurrent writers. One fixture works on a SQLite file and looks
 * into it through separate connections; the other runs its tests once per back-end and uses plain
 * SQL to arrange or inspect rows. GoogleTest builds a new fixture for each test, so every test
 * starts from an empty store and may rely on ids that start at 1.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "store/duplicate_queries.h"
#include "store/sqlite_connection.h"
#include "store/sqlite_database.h"
#include "store_backends.h"
#include "support/temp_folder.h"

namespace ft {
namespace {

using ::testing::ElementsAre;

// The times the store sets itself carry the UTC offset and either six fraction digits or none:
// 2024-05-01T09:30:05+00:00 fits, the same time ending in .12+00:00 does not. It is used with
// regex_match, so the whole text has to fit.
const std::regex STORED_TIMESTAMP{R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{6})?\+00:00)"};

// Keeps the order of the fields, so the tests can compare column order as well as names.
std::vector<std::string> column_names(const Record& record) {
  std::vector<std::string> names;
  for (const auto& field : record.fields()) names.push_back(field.name);
  return names;
}

// Rows of a query run outside the store, to see exactly what the file holds.
std::vector<Record> query(const std::filesystem::path& path, const std::string& sql) {
  // The connection is declared before the statement, so the statement is destroyed first; SQLite
  // needs its statements finalized before a connection can close fully. Both are gone on return,
  // so no read lock outlasts the call.
  sqlite::Connection connection(path);
  sqlite::Statement statement = connection.prepare(sql);
  std::vector<Record> rows;
  while (statement.step()) rows.push_back(statement.row());
  return rows;
}

// The duplicate cases repeat this phone, website, maps_url, name and address as literals, so a
// change here must be made there too. The time has no UTC offset, unlike the times the store sets,
// and is expected back exactly as written.
Lead sample_lead() {
  Lead lead;
  lead.name = "Acme SEO";
  lead.category = "Marketing agency";
  lead.address = "1 Main St, New York";
  lead.phone = "+1 212-555-0100";
  lead.website = "https://acme.example/";
  lead.maps_url = "https://maps.example/place/acme";
  lead.keyword = "SEO agency";
  lead.location = "New York";
  lead.extracted_at = "2024-05-01T09:30:05.123456";
  return lead;
}

// Provider and source_id identify a listing: a test that changes source_id gets a second row, and
// one that keeps both updates the first.
DirectoryRow sample_directory_row() {
  DirectoryRow row;
  row.provider = "goodfirms";
  row.source_id = "acme-1";
  row.name = "Acme";
  row.status = "Collected";
  row.extracted_at = "2024-05-01T09:30:05+00:00";
  return row;
}

// What only the SQLite file has: its folder, its schema as SQLite shows it, bytes that are not UTF-8.
class SqliteDatabaseTest : public ::testing::Test {
 protected:
  // The order of these members matters: the path is built from the folder and the database from
  // the path. Destruction runs backwards, so the database closes before the folder object goes.
  test::TempFolder folder;
  // Nothing here creates the data folder; opening the store has to do it.
  std::filesystem::path db_path = folder / "data" / "leads.db";
  SqliteDatabase db{db_path};
};

class DatabaseTest : public ::testing::TestWithParam<std::string> {
 protected:
  // The back-end must exist before it can be opened, and it outlives the opened database because
  // members are destroyed in reverse order.
  std::unique_ptr<test::BackendStore> store = test::make_backend_store(GetParam());
  std::unique_ptr<Database> opened = store->open();
  // A plain reference into the pointer above, so a test must not reset or replace that pointer
  // while it still uses db.
  Database& db = *opened;
};

// The parameter ends up in the test name, as in Backends/DatabaseTest.DuplicateRules/sqlite, which
// lets a filter pick one back-end.
INSTANTIATE_TEST_SUITE_P(Backends, DatabaseTest, test::EVERY_BACKEND, test::backend_name);

TEST_F(SqliteDatabaseTest, CreatesTheFolderTheFourTablesInOrderAndTheQueueTables) {
  EXPECT_TRUE(std::filesystem::is_regular_file(db_path));
  EXPECT_EQ(db.path(), db_path);
  std::vector<std::string> tables;
  // Rows of sqlite_master sorted by rowid come in the order of creation here, so the list below
  // checks order too. The name filter leaves out the tables SQLite keeps for itself.
  for (const auto& row : query(db_path,
                               "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                               "'sqlite_%' ORDER BY rowid")) {
    tables.push_back(row.text("name"));
  }
  EXPECT_THAT(tables, ElementsAre("leads", "website_scans", "runs", "directory_leads", "job_runs", "job_items",
                                  "job_item_counts", "job_item_hosts", "host_turns"));

  // Gives each column as its name and declared type, in table order, so a column that moves or
  // changes type fails as surely as a missing one.
  auto columns = [&](const std::string& table) {
    std::vector<std::string> names;
    for (const auto& row : query(db_path, "SELECT name, type FROM pragma_table_info('" + table + "')")) {
      names.push_back(row.text("name") + " " + row.text("type"));
    }
    return names;
  };
  EXPECT_THAT(columns("leads"),
              ElementsAre("id INTEGER", "name TEXT", "category TEXT", "address TEXT", "phone TEXT", "website TEXT",
                          "email TEXT", "phone_extra TEXT", "social_links TEXT", "contact_page TEXT", "rating TEXT",
                          "review_count TEXT", "opening_hours TEXT", "maps_url TEXT", "latitude TEXT", "longitude TEXT",
                          "keyword TEXT", "location TEXT", "extracted_at TEXT", "created_at TEXT", "updated_at TEXT"));
  EXPECT_THAT(columns("website_scans"),
              ElementsAre("id INTEGER", "website TEXT", "email TEXT", "phone TEXT", "social_links TEXT",
                          "contact_page TEXT", "status TEXT", "scanned_at TEXT"));
  EXPECT_THAT(columns("runs"),
              ElementsAre("id INTEGER", "keyword TEXT", "location TEXT", "max_results INTEGER", "status TEXT",
                          "total_saved INTEGER", "total_duplicates INTEGER", "started_at TEXT", "completed_at TEXT"));
  EXPECT_THAT(columns("directory_leads"),
              ElementsAre("id INTEGER", "provider TEXT", "source_id TEXT", "name TEXT", "category TEXT", "address TEXT",
                          "phone TEXT", "website TEXT", "email TEXT", "social_links TEXT", "contact_page TEXT",
                          "source_url TEXT", "latitude TEXT", "longitude TEXT", "keyword TEXT", "location TEXT",
                          "status TEXT", "attribution TEXT", "extracted_at TEXT", "updated_at TEXT"));
  // Beside the indexes behind the three unique constraints, one per duplicate rule after the first.
  std::vector<std::string> declared_indexes;
  // SQLite stores no SQL text for the indexes it makes by itself for constraints, so this
  // condition leaves those declared with CREATE INDEX.
  for (const auto& row :
       query(db_path, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY rowid")) {
    declared_indexes.push_back(row.text("name"));
  }
  // The queue's own: its items by state, the unique position of each item in its run, the one
  // count of each name per item, the items under a lease and those a claim may take, and the
  // host of each item and turn.
  EXPECT_THAT(declared_indexes, ElementsAre("leads_website", "leads_phone", "leads_name_address", "job_items_by_state",
                                            "job_items_leased", "job_items_claimable"));
  // Counts the automatic indexes as well: twelve less the six declared above leaves six that stand
  // behind constraints.
  EXPECT_EQ(query(db_path, "SELECT name FROM sqlite_master WHERE type = 'index'").size(), 12u);
}

// Stands in for a store that lacks these indexes by dropping them from a current one. The inner
// block closes the second connection before the store is opened again.
TEST_F(SqliteDatabaseTest, AStoreWithoutTheLookupIndexesGainsThemWhenOpened) {
  ASSERT_TRUE(db.save_lead(sample_lead()));
  {
    sqlite::Connection connection(db_path);
    for (const char* name : {"leads_website", "leads_phone", "leads_name_address"}) {
      connection.execute(("DROP INDEX " + std::string(name)).c_str());
    }
  }
  SqliteDatabase reopened(db_path);
  // The automatic index on maps_url has a name that begins with sqlite_ and has no SQL text, so
  // the count covers just the three lookup indexes.
  EXPECT_EQ(query(db_path,
                  "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL AND name LIKE "
                  "'leads_%'")
                .size(),
            3u);
  // Only the phone is filled in, so the match must come from the phone rule; the empty fields
  // neither match nor get in the way.
  Lead same_phone;
  same_phone.phone = sample_lead().phone;
  EXPECT_TRUE(reopened.lead_exists(same_phone));
}

// How SQLite would answer each duplicate lookup on a store of some size: by an index, never by
// reading the whole table.
TEST_F(SqliteDatabaseTest, EveryDuplicateLookupSearchesAnIndex) {
  {
    sqlite::Connection connection(db_path);
    // One transaction around all the inserts means one commit instead of 2000, which keeps the
    // test quick.
    sqlite::Transaction transaction(connection, sqlite::Transaction::Kind::write);
    for (int i = 0; i < 2000; ++i) {
      auto insert =
          connection.prepare("INSERT INTO leads (name, address, phone, website, maps_url) VALUES (?, ?, ?, ?, ?)");
      // The number makes each value unique, so an index lookup narrows to one row and is clearly
      // cheaper than a scan.
      const std::string n = std::to_string(i);
      insert.bind(1, "Business " + n);
      insert.bind(2, n + " Main St");
      insert.bind(3, "+1 212-555-" + n);
      insert.bind(4, "https://site-" + n + ".example/");
      insert.bind(5, "https://maps.example/place/" + n);
      insert.step();
    }
    // Gathers the statistics the query planner weighs. Without them it would plan from built-in
    // guesses and not from the size of this table.
    connection.execute("ANALYZE");
    transaction.commit();
  }
  // The text of the queries comes from the shared constants, so the plans are checked for those
  // same strings. SQLite itself names the automatic index; the number is its position among those
  // of the table.
  const struct {
    const char* sql;
    const char* index;
  } lookups[] = {
      {duplicate_queries::SAME_MAPS_URL, "sqlite_autoindex_leads_1"},
      {duplicate_queries::SAME_WEBSITE, "leads_website"},
      {duplicate_queries::SAME_PHONE, "leads_phone"},
      {duplicate_queries::SAME_NAME_AND_ADDRESS, "leads_name_address"},
  };
  for (const auto& lookup : lookups) {
    // EXPLAIN QUERY PLAN describes the query without running it, so its parameters can stay
    // unbound.
    const auto plan = query(db_path, std::string("EXPLAIN QUERY PLAN ") + lookup.sql);
    // One plan row means one step: a single search, with no second table and no separate sort.
    ASSERT_EQ(plan.size(), 1u) << lookup.sql;
    const std::string detail = plan.front().text("detail");
    EXPECT_THAT(detail, ::testing::StartsWith("SEARCH leads USING")) << lookup.sql;
    // The opening bracket after the name ends it, so an index whose name merely starts the same
    // does not pass. A plan reads like SEARCH leads USING INDEX leads_phone (phone=?), and the
    // check also accepts a covering index.
    EXPECT_THAT(detail, ::testing::HasSubstr("INDEX " + std::string(lookup.index) + " (")) << lookup.sql;
  }
}

TEST_F(SqliteDatabaseTest, ReopeningKeepsRowsAndUsesAnExistingTableUnchanged) {
  ASSERT_TRUE(db.save_lead(sample_lead()));
  {
    sqlite::Connection connection(db_path);
    connection.execute("DROP TABLE website_scans");
    // A table of the same name with other columns: opening must neither add the missing columns
    // nor replace the table, so the count below stays at id, website and note.
    connection.execute("CREATE TABLE website_scans (id INTEGER PRIMARY KEY, website TEXT, note TEXT)");
  }
  SqliteDatabase reopened(db_path);
  EXPECT_EQ(reopened.get_leads().size(), 1u);
  EXPECT_EQ(query(db_path, "SELECT * FROM pragma_table_info('website_scans')").size(), 3u);
}

TEST_P(DatabaseTest, ReadsOfEmptyTablesAreEmpty) {
  EXPECT_TRUE(db.get_leads().empty());
  EXPECT_TRUE(db.get_scans().empty());
  EXPECT_TRUE(db.get_directory_leads().empty());
}

TEST_P(DatabaseTest, SavingTheSameLeadTwiceStoresOneRow) {
  EXPECT_TRUE(db.save_lead(sample_lead()));
  // A duplicate is an ordinary answer of false, not an exception.
  EXPECT_FALSE(db.save_lead(sample_lead()));
  EXPECT_EQ(db.get_leads().size(), 1u);
}

TEST_P(DatabaseTest, DuplicateRules) {
  ASSERT_TRUE(db.save_lead(sample_lead()));
  struct Case {
    const char* description;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*change)(Lead&);
    bool duplicate;
  };
  // Each case starts from a lead that shares nothing with the stored one, then copies or alters one trait.
  const Case cases[] = {
      {"nothing shared", [](Lead&) {}, false},
      {"same maps_url", [](Lead& l) { l.maps_url = "https://maps.example/place/acme"; }, true},
      {"same website, new maps_url", [](Lead& l) { l.website = "https://acme.example/"; }, true},
      {"website differing in case", [](Lead& l) { l.website = "https://ACME.example/"; }, false},
      {"same phone", [](Lead& l) { l.phone = "+1 212-555-0100"; }, true},
      {"phone written otherwise", [](Lead& l) { l.phone = "+12125550100"; }, false},
      {"name and address in other ASCII case",
       [](Lead& l) {
         l.name = "ACME seo";
         l.address = "1 MAIN ST, new york";
       },
       true},
      {"same name, empty address",
       [](Lead& l) {
         l.name = "Acme SEO";
         l.address.clear();
       },
       false},
      {"same name, other address",
       [](Lead& l) {
         l.name = "Acme SEO";
         l.address = "2 Main St, New York";
       },
       false},
  };
  for (const auto& c : cases) {
    Lead lead;
    lead.name = "Other";
    lead.address = "9 Side St";
    lead.phone = "+1 212-555-0199";
    lead.website = "https://other.example/";
    lead.maps_url = "https://maps.example/place/other";
    c.change(lead);
    // This call only asks and stores nothing, so the cases do not affect each other and their
    // order is free.
    EXPECT_EQ(db.lead_exists(lead), c.duplicate) << c.description;
  }
}

// Case folding has to give the same answer on both back-ends, so it covers A to Z and leaves
// accented letters as they are.
TEST_P(DatabaseTest, NameAndAddressFoldOnlyAsciiLetters) {
  Lead stored;
  stored.name = "École Café";
  stored.address = "Rue Été";
  stored.maps_url = "https://maps.example/place/ecole";
  ASSERT_TRUE(db.save_lead(stored));

  Lead ascii_case = stored;
  ascii_case.maps_url = "https://maps.example/place/ecole-2";
  ascii_case.name = "École CAFé";  // C, A, F fold; the accented letters match exactly
  ascii_case.address = "RUE Été";
  EXPECT_TRUE(db.lead_exists(ascii_case));

  // The address still matches, so the first letter of the name alone decides. Stored lead and
  // candidate also share an empty phone and website, which shows that empty values do not count as
  // equal.
  Lead accent_case = ascii_case;
  accent_case.name = "école Café";
  EXPECT_FALSE(db.lead_exists(accent_case));
}

TEST_P(DatabaseTest, StoresTheLeadInColumnOrderWithOneTimeOfSaving) {
  Lead lead = sample_lead();
  lead.email = "info@acme.example, sales@acme.example";
  ASSERT_TRUE(db.save_lead(lead));
  auto rows = db.get_leads();
  ASSERT_EQ(rows.size(), 1u);
  const Record& row = rows[0];
  EXPECT_THAT(column_names(row),
              ElementsAre("id", "name", "category", "address", "phone", "website", "email", "phone_extra",
                          "social_links", "contact_page", "rating", "review_count", "opening_hours", "maps_url",
                          "latitude", "longitude", "keyword", "location", "extracted_at", "created_at", "updated_at"));
  // The id is compared as an integer value, not as text, so the type the back-end returns is
  // checked too.
  EXPECT_EQ(row.fields()[0].value, Value{std::int64_t{1}});
  // The round trip: the record also holds id and the two times of saving, which are checked apart
  // from the lead.
  EXPECT_EQ(from_record<Lead>(row), lead);
  // A field the lead lacks is empty text, never NULL.
  EXPECT_EQ(*row.find("opening_hours"), Value{std::string()});
  EXPECT_TRUE(std::regex_match(row.text("created_at"), STORED_TIMESTAMP)) << row.text("created_at");
  // Both columns must come from one reading of the clock; two readings could differ in their
  // microseconds.
  EXPECT_EQ(row.text("created_at"), row.text("updated_at"));
  EXPECT_EQ(row.text("extracted_at"), "2024-05-01T09:30:05.123456");
}

TEST_P(DatabaseTest, LeadsComeBackNewestFirst) {
  for (const char* name : {"First", "Second", "Third"}) {
    Lead lead;
    lead.name = name;
    lead.maps_url = std::string("https://maps.example/place/") + name;
    ASSERT_TRUE(db.save_lead(lead));
  }
  auto rows = db.get_leads();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].text("name"), "Third");
  EXPECT_EQ(rows[2].text("name"), "First");
  // text() gives an integer column as its digits, so the id of the last lead reads as a string
  // here.
  EXPECT_EQ(rows[0].text("id"), "3");
}

// Two leads without a maps_url collide on the unique column although no duplicate rule sees
// them; the second is not stored, so it must not be reported as saved.
TEST_P(DatabaseTest, ALeadThatCouldNotBeStoredIsNotReportedAsSaved) {
  Lead first;
  first.name = "No listing A";
  ASSERT_TRUE(db.save_lead(first));
  Lead second;
  second.name = "No listing B";
  // Guards the setup: if a rule did see this lead, the refusal below would prove nothing about the
  // unique column. The collision comes from maps_url being stored as empty text, since a unique
  // column would accept several NULLs.
  ASSERT_FALSE(db.lead_exists(second));
  EXPECT_FALSE(db.save_lead(second));
  EXPECT_EQ(db.get_leads().size(), 1u);
}

TEST_P(DatabaseTest, NullsWrittenByOthersReadBackAsNoValue) {
  // Written past the store, so the columns left out are NULL rather than the empty text that
  // save_lead writes.
  store->execute("INSERT INTO leads (name) VALUES ('Foreign')");
  auto rows = db.get_leads();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(*rows[0].find("name"), Value{std::string("Foreign")});
  // No value is distinct from an empty string, so a reader can tell the two apart.
  EXPECT_EQ(*rows[0].find("website"), Value{});
}

// Older or damaged stores may hold bytes that are not UTF-8; every reader gets valid text.
TEST_F(SqliteDatabaseTest, StoredTextThatIsNotUtf8ReadsBackWithReplacementCharacters) {
  // The casts store raw bytes as text. 61 FF 62 is a, a byte that is never valid, and b; 63 61 66
  // C3 ends in a lead byte with nothing after it; C3 A9 E2 82 AC is valid and must come back
  // unchanged.
  sqlite::Connection(db_path).execute(
      "INSERT INTO website_scans (website, email, status) "
      "VALUES (CAST(X'61FF62' AS TEXT), CAST(X'636166C3' AS TEXT), CAST(X'C3A9E282AC' AS TEXT))");
  // ED A0 80 encodes a surrogate, which UTF-8 forbids. The three bytes together become one
  // replacement character, followed by the A from 41.
  sqlite::Connection(db_path).execute(
      "INSERT INTO directory_leads (provider, source_id, name) "
      "VALUES ('goodfirms', 'x', CAST(X'EDA08041' AS TEXT))");
  const auto scans = db.get_scans();
  ASSERT_EQ(scans.size(), 1u);
  // The literal is split because a hex escape takes in as many hex digits as follow, and b is one.
  EXPECT_EQ(*scans[0].find("website"), Value{std::string("a\xEF\xBF\xBD"
                                                         "b")});
  EXPECT_EQ(*scans[0].find("email"), Value{std::string("caf\xEF\xBF\xBD")});
  EXPECT_EQ(*scans[0].find("status"), Value{std::string("é€")});
  const auto listings = db.get_directory_leads();
  ASSERT_EQ(listings.size(), 1u);
  EXPECT_EQ(*listings[0].find("name"), Value{std::string("\xEF\xBF\xBD"
                                                         "A")});
  const std::string_view columns[] = {"website"};
  std::vector<std::string> websites;
  // Repeats the check through the other way of reading, which hands over texts instead of records.
  // Position 0 is the first column asked for.
  db.read_texts_oldest_first(StoredTable::website_scans, columns, [&](auto texts) { websites.emplace_back(texts[0]); });
  EXPECT_THAT(websites, ElementsAre("a\xEF\xBF\xBD"
                                    "b"));
}

TEST_P(DatabaseTest, TextsAreReadOldestFirstInTheColumnsAsked) {
  db.save_website_scan({"https://a.example/", "a@a.example", "", "", "", "Done"});
  db.save_website_scan({"https://b.example/", "", "+1 555", "", "", "Failed: timed out"});
  // The number goes into a text column and reads back as 42, while the NULL status reads back as
  // empty text, because this reader hands over plain texts.
  store->execute("INSERT INTO website_scans (website, email, status) VALUES ('https://c.example/', 42, NULL)");
  // The result follows this order, not that of the table. A column the table does not have gives
  // empty text instead of an error, as the last entry of each row shows.
  const std::string_view columns[] = {"status", "website", "email", "no_such_column"};
  std::vector<std::vector<std::string>> rows;
  // The texts are copied inside the callback so the rows can be compared after the read is over.
  // The return value is the number of rows visited.
  const std::size_t count = db.read_texts_oldest_first(
      StoredTable::website_scans, columns, [&](auto texts) { rows.emplace_back(texts.begin(), texts.end()); });
  EXPECT_EQ(count, 3u);
  EXPECT_THAT(rows, ElementsAre(ElementsAre("Done", "https://a.example/", "a@a.example", ""),
                                ElementsAre("Failed: timed out", "https://b.example/", "", ""),
                                ElementsAre("", "https://c.example/", "42", "")));

  std::size_t leads = 0;
  const std::string_view lead_columns[] = {"name"};
  // With no rows the callback is never called, so both the returned count and the counter stay at
  // 0.
  EXPECT_EQ(db.read_texts_oldest_first(StoredTable::leads, lead_columns, [&](auto) { ++leads; }), 0u);
  EXPECT_EQ(leads, 0u);
}

TEST_P(DatabaseTest, ScanningAWebsiteAgainKeepsOnlyTheLatestResultFirst) {
  ScanRow first{"https://acme.example/", "old@acme.example", "", "", "", "Done"};
  ScanRow other{"https://beta.example/", "", "", "", "", "No contacts found"};
  ScanRow again{"https://acme.example/", "new@acme.example", "+1 555", "", "https://acme.example/contact", "Done"};
  db.save_website_scan(first);
  db.save_website_scan(other);
  db.save_website_scan(again);

  auto rows = db.get_scans();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_THAT(column_names(rows[0]),
              ElementsAre("id", "website", "email", "phone", "social_links", "contact_page", "status", "scanned_at"));
  EXPECT_EQ(from_record<ScanRow>(rows[0]), again);
  // The new scan takes the place of the old one as a new row: ids 1 and 2 went to the first two
  // saves, 1 is gone, and 3 comes first in newest-first order.
  EXPECT_EQ(rows[0].text("id"), "3");
  EXPECT_EQ(from_record<ScanRow>(rows[1]), other);
  EXPECT_TRUE(std::regex_match(rows[0].text("scanned_at"), STORED_TIMESTAMP));
}

TEST_P(DatabaseTest, ADirectoryListingSavedAgainIsUpdatedInPlace) {
  DirectoryRow first = sample_directory_row();
  DirectoryRow other = sample_directory_row();
  other.source_id = "beta-2";
  db.save_directory_lead(first);
  db.save_directory_lead(other);
  // Index 1 is the first listing, because the later one is returned ahead of it.
  const std::string first_saved_at = db.get_directory_leads()[1].text("updated_at");
  // Lets the clock move on, so that the second time of saving is sure to differ from the first.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));

  DirectoryRow again = sample_directory_row();
  again.name = "Acme Renamed";
  again.website = "https://acme.example/";
  again.status = "Enriched";
  again.extracted_at = "2024-06-01T10:00:00+00:00";
  db.save_directory_lead(again);

  auto rows = db.get_directory_leads();
  ASSERT_EQ(rows.size(), 2u);
  // An update does not move a listing to the front: beta-2 stays first although Acme was saved
  // last. Together with the kept id 1 this differs from website scans, where a repeat becomes a
  // new row.
  EXPECT_EQ(rows[0].text("source_id"), "beta-2");
  const Record& updated = rows[1];
  EXPECT_EQ(updated.text("id"), "1");
  EXPECT_EQ(from_record<DirectoryRow>(updated), again);
  EXPECT_NE(updated.text("updated_at"), first_saved_at);
  EXPECT_TRUE(std::regex_match(updated.text("updated_at"), STORED_TIMESTAMP));
  EXPECT_EQ(column_names(updated).size(), 20u);
  EXPECT_EQ(column_names(updated).back(), "updated_at");
}

TEST_P(DatabaseTest, RunsAreCreatedRunningAndFinishedWithAStatus) {
  const auto first = db.create_run("SEO agency", "New York", 25);
  const auto second = db.create_run("Dentist", "Boston", 10);
  EXPECT_EQ(second, first + 1);
  // With no status given, the run is finished as completed, as checked below.
  db.finish_run(first);
  db.finish_run(second, "stopped");
  // An unknown id must not throw or add a row; the size check below would catch an extra one.
  db.finish_run(second + 100);  // no such run: nothing changes

  auto runs = store->query("SELECT * FROM runs ORDER BY id");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_THAT(column_names(runs[0]), ElementsAre("id", "keyword", "location", "max_results", "status", "total_saved",
                                                 "total_duplicates", "started_at", "completed_at"));
  EXPECT_EQ(runs[0].text("keyword"), "SEO agency");
  EXPECT_EQ(*runs[0].find("max_results"), Value{std::int64_t{25}});
  EXPECT_EQ(runs[0].text("status"), "completed");
  EXPECT_EQ(runs[1].text("status"), "stopped");
  EXPECT_EQ(*runs[0].find("total_saved"), Value{std::int64_t{0}});
  EXPECT_TRUE(std::regex_match(runs[0].text("started_at"), STORED_TIMESTAMP));
  EXPECT_TRUE(std::regex_match(runs[0].text("completed_at"), STORED_TIMESTAMP));

  const auto open = db.create_run("Open", "Run", 5);
  auto open_rows = store->query("SELECT status, completed_at FROM runs WHERE id = " + std::to_string(open));
  ASSERT_EQ(open_rows.size(), 1u);
  EXPECT_EQ(open_rows[0].text("status"), "running");
  // The completion time has no value until finish_run sets it, which sets an open run apart from a
  // finished one.
  EXPECT_EQ(*open_rows[0].find("completed_at"), Value{});
}

TEST_P(DatabaseTest, WritersOnSeveralThreadsAllGetTheirTurn) {
  constexpr int THREADS = 4, scans_each = 25;
  std::vector<std::thread> writers;
  for (int t = 0; t < THREADS; ++t) {
    // The counter t is captured by value because the loop changes it while the threads run. An
    // exception that leaves this function would end the whole program, so a write that fails to
    // get its turn cannot go unnoticed.
    writers.emplace_back([&, t] {
      // Each thread opens its own database on the same store, so the writers compete through the
      // back-end and not inside one object.
      const auto own = store->open();
      for (int i = 0; i < scans_each; ++i) {
        own->save_website_scan(
            {"https://site-" + std::to_string(t) + "-" + std::to_string(i) + ".example/", "", "", "", "", "Done"});
        // Reads at i = 0, 5, 10, 15 and 20 mix with the writes, so readers and writers meet too.
        if (i % 5 == 0) own->get_scans();
      }
    });
  }
  for (auto& writer : writers) writer.join();
  // Each address holds the thread and the round, so no scan replaces another and 4 × 25 = 100 rows
  // must remain.
  EXPECT_EQ(db.get_scans().size(), static_cast<std::size_t>(THREADS * scans_each));
}

}  // namespace
}  // namespace ft
