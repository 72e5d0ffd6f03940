#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "store/cell_match.h"
#include "store/sqlite_connection.h"
#include "store/sqlite_database.h"
#include "store/sqlite_record_pages.h"
#include "store_backends.h"
#include "support/temp_folder.h"

namespace ft {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class RecordPagesTest : public ::testing::TestWithParam<std::string> {
 protected:
  void save_leads(std::initializer_list<std::pair<const char*, const char*>> names_and_ratings) {
    for (const auto& [name, rating] : names_and_ratings) {
      Lead lead;
      lead.name = name;
      lead.rating = rating;
      lead.maps_url = std::string("https://maps.example/") + name;
      ASSERT_TRUE(db_.save_lead(lead));
    }
  }

  RowView leads_view(std::string filter = "", int sort_column = -1, bool descending = false) const {
    return {StoredTable::leads, {"name", "rating"}, std::move(filter), sort_column, descending, 0};
  }

  std::vector<std::string> names(const RowView& view) const {
    const auto ids = pages_.ids_in_view(view);
    std::vector<std::string> shown;
    for (const auto& row : pages_.rows_with_ids(view, ids)) shown.push_back(row.cells.at(0));
    return shown;
  }

  std::unique_ptr<test::BackendStore> store_ = test::make_backend_store(GetParam());
  std::unique_ptr<Database> opened_ = store_->open();
  Database& db_ = *opened_;
  const RecordPages& pages_ = *db_.record_pages();
};

INSTANTIATE_TEST_SUITE_P(Backends, RecordPagesTest, test::EVERY_BACKEND, test::backend_name);

TEST_P(RecordPagesTest, RowsKeepTheirArrivalOrderAndSortBothWaysWithNumbersByValue) {
  save_leads({{"bravo", "9"}, {"Alpha", "10"}, {"charlie", "4.5"}, {"alpha", "(1,204)"}, {"Ärzte", ""}});
  EXPECT_THAT(names(leads_view()), ElementsAre("bravo", "Alpha", "charlie", "alpha", "Ärzte"));
  // A-Z compare without their case; equal names keep their arrival order in both directions.
  EXPECT_THAT(names(leads_view("", 0)), ElementsAre("Alpha", "alpha", "bravo", "charlie", "Ärzte"));
  EXPECT_THAT(names(leads_view("", 0, true)), ElementsAre("Ärzte", "charlie", "bravo", "Alpha", "alpha"));
  // Numbers come before texts, by value; a review count in brackets is a number too.
  EXPECT_THAT(names(leads_view("", 1)), ElementsAre("charlie", "bravo", "Alpha", "alpha", "Ärzte"));
  EXPECT_THAT(names(leads_view("", 1, true)), ElementsAre("Ärzte", "alpha", "Alpha", "bravo", "charlie"));
}

TEST_P(RecordPagesTest, TheFilterKeepsRowsWithAShownCellContainingTheTextInEitherCase) {
  save_leads({{"Acme Plumbing", "4.5"}, {"Ärzte Berlin", ""}, {"ÄRZTE Köln", ""}, {"Zeta", "45"}});
  const struct {
    const char* typed;
    std::vector<std::string> shown;
  } cases[] = {
      {"ACME", {"Acme Plumbing"}},
      {"ärzte", {"Ärzte Berlin", "ÄRZTE Köln"}},  // letters beyond ASCII in either case
      {"4.5", {"Acme Plumbing"}},                 // any shown column
      {"4", {"Acme Plumbing", "Zeta"}},
      {"maps.example", {}},  // a column not shown does not count
      {"%", {}},             // no pattern characters: the text as typed
      {"", {"Acme Plumbing", "Ärzte Berlin", "ÄRZTE Köln", "Zeta"}},
  };
  for (const auto& filtering : cases) {
    SCOPED_TRACE(filtering.typed);
    EXPECT_EQ(names(leads_view(filtering.typed)), filtering.shown);
  }
  // Filter and sort together.
  EXPECT_THAT(names(leads_view("e", 0, true)), ElementsAre("ÄRZTE Köln", "Ärzte Berlin", "Zeta", "Acme Plumbing"));
}

TEST_P(RecordPagesTest, ARunsViewAndLaterRowsStartAfterAnId) {
  save_leads({{"old", ""}});
  const std::int64_t before_run = pages_.latest_id(StoredTable::leads);
  save_leads({{"first", ""}, {"second", ""}});
  RowView run = leads_view();
  run.after_id = before_run;
  EXPECT_THAT(names(run), ElementsAre("first", "second"));
  const auto shown = pages_.ids_in_view(run);
  save_leads({{"third", ""}});
  EXPECT_THAT(pages_.ids_in_view_after(run, shown.back()), ElementsAre(shown.back() + 1));
  EXPECT_EQ(pages_.count_in_view_through(run, shown.back()), 2u);
  EXPECT_EQ(pages_.latest_id(StoredTable::website_scans), 0) << "an empty table";
}

TEST_P(RecordPagesTest, DeletedAndReplacedRowsLeaveTheViewAndTheirCellsAreNotFound) {
  for (const char* website : {"https://a.example", "https://b.example", "https://c.example"}) {
    db_.save_website_scan({website, "", "", "", "", "first scan"});
  }
  const RowView scans{StoredTable::website_scans, {"website", "status"}, "", -1, false, 0};
  const auto ids = pages_.ids_in_view(scans);
  ASSERT_EQ(ids.size(), 3u);
  const std::int64_t deleted[] = {ids[0], ids[0], 999};
  EXPECT_EQ(pages_.delete_rows(StoredTable::website_scans, deleted), 1u);
  db_.save_website_scan({"https://b.example", "", "", "", "", "scanned again"});
  EXPECT_EQ(pages_.count_in_view_through(scans, ids.back()), 1u) << "b's earlier row was replaced";
  const auto rows = pages_.rows_with_ids(scans, pages_.ids_in_view(scans));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_THAT(rows[0].cells, ElementsAre("https://c.example", "first scan"));
  EXPECT_THAT(rows[1].cells, ElementsAre("https://b.example", "scanned again"));
  EXPECT_THAT(pages_.rows_with_ids(scans, ids), ElementsAre(::testing::Field(&StoredRow::id, ids[2])));
}

TEST_P(RecordPagesTest, EveryRowComesInIdOrderWhetherTheIdsLieCloseOrFarApart) {
  for (const char* id : {"900000000000", "7", "3", "8", "40000000000"}) {
    store_->execute("INSERT INTO leads (id, name, maps_url) VALUES (" + std::string(id) + ", 'n" + id + "', 'u" + id +
                    "')");
  }
  EXPECT_THAT(pages_.ids_in_view(leads_view()), ElementsAre(3, 7, 8, 40000000000, 900000000000));
  store_->execute("DELETE FROM leads WHERE id > 8");
  EXPECT_THAT(pages_.ids_in_view(leads_view()), ElementsAre(3, 7, 8));
}

// Only SQLite keeps bytes that are not UTF-8.
TEST(SqliteRecordPages, StoredBytesThatAreNotUtf8AndNullCellsReadAsText) {
  test::TempFolder folder;
  SqliteDatabase db(folder / "leads.db");
  const RecordPages& pages = *db.record_pages();
  {
    sqlite::Connection connection(folder / "leads.db");
    connection.execute("INSERT INTO leads (name, rating) VALUES (CAST(X'4163FF6D65' AS TEXT), NULL)");
  }
  const RowView view{StoredTable::leads, {"name", "rating"}, "ac", -1, false, 0};
  const auto rows = pages.rows_with_ids(view, pages.ids_in_view(view));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_THAT(rows[0].cells, ElementsAre("Ac\xEF\xBF\xBDme", ""));
}

// Rows as older versions may have left them too: NULL cells, a status in another case.
TEST_P(RecordPagesTest, EachTablesOutcomeIsReadFromItsStoredFieldsAndSortsAndFiltersLikeACell) {
  {
    store_->execute(
        "INSERT INTO website_scans (website, email, phone, status) VALUES "
        "('https://mail.example', 'a@mail.example', '', 'Contacts found (2 pages scanned)'), "
        "('https://down.example', NULL, NULL, 'Failed: Could not connect to server'), "
        "('https://call.example', '', '555 0100', 'Contacts found'), "
        "('https://late.example', 'x@late.example', '', 'Failed: Timed out'), "
        "('https://quiet.example', NULL, NULL, NULL), "
        "('https://held.example', '', '', 'Stopped')");
    store_->execute(
        "INSERT INTO directory_leads (provider, source_id, name, email, social_links, contact_page) VALUES "
        "('goodfirms', '1', 'Listed Only', '', NULL, ''), ('goodfirms', '2', 'With Page', NULL, NULL, "
        "'https://page.example/contact')");
  }
  Lead plain;
  plain.name = "Plain";
  plain.maps_url = "https://maps.example/plain";
  Lead found = plain;
  found.name = "Found";
  found.maps_url = "https://maps.example/found";
  found.phone_extra = "555 0199";
  ASSERT_TRUE(db_.save_lead(plain));
  ASSERT_TRUE(db_.save_lead(found));

  const auto cells = [&](RowView view) {
    std::vector<std::string> shown;
    for (const auto& row : pages_.rows_with_ids(view, pages_.ids_in_view(view))) {
      shown.push_back(row.cells.at(0) + " " + row.cells.at(1));
    }
    return shown;
  };
  const RowView scans{StoredTable::website_scans, {"outcome", "website"}, "", -1, false, 0};
  EXPECT_THAT(cells(scans), ElementsAre("found e-mail https://mail.example", "failed https://down.example",
                                        "phone only https://call.example", "failed https://late.example",
                                        "nothing found https://quiet.example", "stopped https://held.example"));
  RowView sorted = scans;
  sorted.sort_column = 0;
  EXPECT_THAT(cells(sorted), ElementsAre("failed https://down.example", "failed https://late.example",
                                         "found e-mail https://mail.example", "nothing found https://quiet.example",
                                         "phone only https://call.example", "stopped https://held.example"));
  RowView failed = scans;
  failed.filter = "FAILED";
  EXPECT_THAT(cells(failed), ElementsAre("failed https://down.example", "failed https://late.example"));
  EXPECT_EQ(pages_.count_in_view_through(failed, INT64_MAX), 2u);

  EXPECT_THAT(cells({StoredTable::leads, {"outcome", "name"}, "", 0, true, 0}),
              ElementsAre("saved Plain", "enriched Found"));
  EXPECT_THAT(cells({StoredTable::directory_leads, {"outcome", "name"}, "enriched", -1, false, 0}),
              ElementsAre("enriched With Page"));
}

TEST_P(RecordPagesTest, AColumnOutsideTheTablesOwnIsRefusedBeforeAnySql) {
  for (const char* column : {"name; DROP TABLE leads", "status", "nope"}) {
    SCOPED_TRACE(column);
    EXPECT_THROW(pages_.ids_in_view({StoredTable::leads, {column}, "", 0, false, 0}), std::invalid_argument);
  }
  EXPECT_THROW(pages_.ids_in_view({StoredTable::leads, {"name"}, "", 3, false, 0}), std::invalid_argument);
  EXPECT_NO_THROW(db_.get_leads());
}

TEST(SortNumber, ReadsWholeDecimalNumbersAndBracketedCountsOnly) {
  const struct {
    const char* cell;
    std::optional<double> number;
  } cases[] = {
      {"9", 9},       {"-4.5", -4.5}, {"1e3", 1000}, {"(128)", 128},  {"(1,204)", 1204}, {"(12,345,678)", 12345678},
      {"", {}},       {"nan", {}},    {"inf", {}},   {"4 stars", {}}, {"1,204", {}},     {"(1,20)", {}},
      {"(,123)", {}}, {"()", {}},
  };
  for (const auto& reading : cases) {
    SCOPED_TRACE(reading.cell);
    EXPECT_EQ(sort_number(reading.cell), reading.number);
  }
}

TEST(CellFilter, MatchesAsciiWithoutCaseAndOtherLettersByFolding) {
  EXPECT_TRUE(CellFilter("SEO").matches("best seo agency"));
  EXPECT_FALSE(CellFilter("k").matches("\xE2\x84\xAA"));  // the Kelvin sign is not an ASCII k
  EXPECT_TRUE(CellFilter("straße").matches("STRAẞE 5"));
  EXPECT_TRUE(CellFilter("ÉCOLE").matches("école"));
  EXPECT_TRUE(CellFilter("").matches(""));
  EXPECT_FALSE(CellFilter("é").matches("e"));
}

}  // namespace
}  // namespace ft
