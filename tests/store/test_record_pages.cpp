/*
 * Checks how record pages list table rows by filter, sort and starting id, first on each storage
 * backend and then on SQLite's filter index. A RowView names the table, the shown columns and the
 * limits; ids_in_view turns it into ids, and rows_with_ids turns those ids into cells. The backend
 * tests spell out the expected rows. The index tests instead compare against slower references
 * that read the rows unfiltered or unsorted and do the work in C++. Those tests wait for the
 * filter index before relying on it, since otherwise the store could answer without it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <tuple>

#include "core/ascii.h"
#include "store/cell_match.h"
#include "store/row_outcome.h"
#include "store/sqlite_connection.h"
#include "store/sqlite_database.h"
#include "store/sqlite_filter_index.h"
#include "store/sqlite_record_pages.h"
#include "store_backends.h"
#include "support/ordinary_user.h"
#include "support/temp_folder.h"

namespace ft {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The sort column counts positions in the shown columns, not in the table: 0 is name, 1 is rating,
// and -1 leaves the rows in id order. The last field is the id after which the view starts, so 0
// lets in rows from id 1 on.
RowView leads_view(std::string filter = "", int sort_column = -1, bool descending = false) {
  return {StoredTable::leads, {"name", "rating"}, std::move(filter), sort_column, descending, 0};
}

// The parameter is a backend name, so a test written on this fixture must hold for each backend
// and may not lean on SQLite's own behaviour.
class RecordPagesTest : public ::testing::TestWithParam<std::string> {
 protected:
  // The map address is built from the name, so leads meant to be distinct need distinct names;
  // "Alpha" and "alpha" differ enough. A failed ASSERT leaves just this helper, not the calling
  // test, which then goes on with fewer rows.
  void save_leads(std::initializer_list<std::pair<const char*, const char*>> names_and_ratings) {
    for (const auto& [name, rating] : names_and_ratings) {
      Lead lead;
      lead.name = name;
      lead.rating = rating;
      lead.maps_url = std::string("https://maps.example/") + name;
      ASSERT_TRUE(db_.save_lead(lead));
    }
  }

  // Two steps, as a table on screen would do it: the ids fix which rows are shown and in what
  // order, then the rows are fetched for them. Comparing the names therefore also checks that
  // rows_with_ids keeps the order of the ids it is given.
  std::vector<std::string> names(const RowView& view) const {
    const auto ids = pages_.ids_in_view(view);
    std::vector<std::string> shown;
    for (const auto& row : pages_.rows_with_ids(view, ids)) shown.push_back(row.cells.at(0));
    return shown;
  }

  // The order of these four members matters. Each is initialised from the one before it, and
  // destruction runs backwards, so the database closes before the backend store that opened it
  // goes away. Both references point into opened_.
  std::unique_ptr<test::BackendStore> store_ = test::make_backend_store(GetParam());
  std::unique_ptr<Database> opened_ = store_->open();
  Database& db_ = *opened_;
  const RecordPages& pages_ = *db_.record_pages();
};

// Runs each TEST_P of this fixture once per backend name and puts the backend into the test's
// name.
INSTANTIATE_TEST_SUITE_P(Backends, RecordPagesTest, test::EVERY_BACKEND, test::backend_name);

// The ratings mix a plain integer, a decimal, a bracketed count and an empty text. Sorted as text,
// "10" would stand before "9", so the expected order tells a sort by value from a sort by
// characters.
TEST_P(RecordPagesTest, RowsKeepTheirArrivalOrderAndSortBothWaysWithNumbersByValue) {
  save_leads({{"bravo", "9"}, {"Alpha", "10"}, {"charlie", "4.5"}, {"alpha", "(1,204)"}, {"Ärzte", ""}});
  EXPECT_THAT(names(leads_view()), ElementsAre("bravo", "Alpha", "charlie", "alpha", "Ärzte"));
  // A-Z compare without their case; equal names keep their arrival order in both directions.
  EXPECT_THAT(names(leads_view("", 0)), ElementsAre("Alpha", "alpha", "bravo", "charlie", "Ärzte"));
  // Descending is not the ascending list reversed: "Alpha" was saved before "alpha" and stays
  // before it, because equal keys fall back to ascending id.
  EXPECT_THAT(names(leads_view("", 0, true)), ElementsAre("Ärzte", "charlie", "bravo", "Alpha", "alpha"));
  // Numbers come before texts, by value; a review count in brackets is a number too.
  EXPECT_THAT(names(leads_view("", 1)), ElementsAre("charlie", "bravo", "Alpha", "alpha", "Ärzte"));
  // By value the ratings are 4.5, 9, 10 and 1204. The empty rating counts as a text, so it comes
  // last going up and first going down.
  EXPECT_THAT(names(leads_view("", 1, true)), ElementsAre("Ärzte", "alpha", "Alpha", "bravo", "charlie"));
}

// The view shows name and rating, so the filter looks in those two cells. The map address is
// stored for each lead too, which is what lets the "maps.example" case show that hidden columns
// are left out.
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
  // The expected names stand in arrival order, since these views have no sort. The check after the
  // loop uses "e", which occurs in all four names, so there the order comes from the descending
  // sort alone.
  for (const auto& filtering : cases) {
    SCOPED_TRACE(filtering.typed);
    EXPECT_EQ(names(leads_view(filtering.typed)), filtering.shown);
  }
  // Filter and sort together.
  EXPECT_THAT(names(leads_view("e", 0, true)), ElementsAre("ÄRZTE Köln", "Ärzte Berlin", "Zeta", "Acme Plumbing"));
}

TEST_P(RecordPagesTest, ARunsViewAndLaterRowsStartAfterAnId) {
  save_leads({{"old", ""}});
  // Taken between the two saves, this id marks where the run begins. The view's lower bound is
  // exclusive: the row with this id, "old", stays out and the next one is in.
  const std::int64_t before_run = pages_.latest_id(StoredTable::leads);
  save_leads({{"first", ""}, {"second", ""}});
  RowView run = leads_view();
  run.after_id = before_run;
  EXPECT_THAT(names(run), ElementsAre("first", "second"));
  // These ids stand for what is already on screen. The third lead is saved afterwards, so asking
  // for ids after shown.back() must give just the new row, whose id follows directly.
  const auto shown = pages_.ids_in_view(run);
  save_leads({{"third", ""}});
  EXPECT_THAT(pages_.ids_in_view_after(run, shown.back()), ElementsAre(shown.back() + 1));
  // Both bounds apply here: "old" lies at or below after_id and "third" lies above the given id,
  // which leaves "first" and "second".
  EXPECT_EQ(pages_.count_in_view_through(run, shown.back()), 2u);
  // Zero fits as the answer for an empty table because it is also the after_id that leaves no row
  // out. A run started on an empty table needs no special case.
  EXPECT_EQ(pages_.latest_id(StoredTable::website_scans), 0) << "an empty table";
}

TEST_P(RecordPagesTest, DeletedAndReplacedRowsLeaveTheViewAndTheirCellsAreNotFound) {
  for (const char* website : {"https://a.example", "https://b.example", "https://c.example"}) {
    db_.save_website_scan({website, "", "", "", "", "first scan"});
  }
  // Id order, no filter and no lower bound, so any change in the ids comes from the deletes and
  // replacements below.
  const RowView scans{StoredTable::website_scans, {"website", "status"}, "", -1, false, 0};
  const auto ids = pages_.ids_in_view(scans);
  ASSERT_EQ(ids.size(), 3u);
  // One real id given twice and one that no row has. The result counts rows that really went away,
  // so it is 1 and not 3.
  const std::int64_t deleted[] = {ids[0], ids[0], 999};
  EXPECT_EQ(pages_.delete_rows(StoredTable::website_scans, deleted), 1u);
  // Saving a website again gives its row a new id at the end instead of changing the old row in
  // place. Of the three ids first listed, a was deleted and b has moved on, so just c is left up
  // to ids.back().
  db_.save_website_scan({"https://b.example", "", "", "", "", "scanned again"});
  EXPECT_EQ(pages_.count_in_view_through(scans, ids.back()), 1u) << "b's earlier row was replaced";
  const auto rows = pages_.rows_with_ids(scans, pages_.ids_in_view(scans));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_THAT(rows[0].cells, ElementsAre("https://c.example", "first scan"));
  EXPECT_THAT(rows[1].cells, ElementsAre("https://b.example", "scanned again"));
  // Ids remembered from before the changes are still allowed. Those without a row are skipped
  // without an error, so the result can be shorter than the list asked for, and callers must match
  // rows by id rather than by position.
  EXPECT_THAT(pages_.rows_with_ids(scans, ids), ElementsAre(::testing::Field(&StoredRow::id, ids[2])));
}

TEST_P(RecordPagesTest, EveryRowComesInIdOrderWhetherTheIdsLieCloseOrFarApart) {
  // The ids are inserted out of order and with huge gaps. The view must follow the id and not the
  // order of insertion, and must reach the far rows without losing the close ones.
  for (const char* id : {"900000000000", "7", "3", "8", "40000000000"}) {
    store_->execute("INSERT INTO leads (id, name, maps_url) VALUES (" + std::string(id) + ", 'n" + id + "', 'u" + id +
                    "')");
  }
  EXPECT_THAT(pages_.ids_in_view(leads_view()), ElementsAre(3, 7, 8, 40000000000, 900000000000));
  // With the far rows gone the remaining ids lie close together, so the same view is read once in
  // each situation.
  store_->execute("DELETE FROM leads WHERE id > 8");
  EXPECT_THAT(pages_.ids_in_view(leads_view()), ElementsAre(3, 7, 8));
}

// Only SQLite keeps bytes that are not UTF-8.
TEST(SqliteRecordPages, StoredBytesThatAreNotUtf8AndNullCellsReadAsText) {
  // This test writes to the file behind the store's back, so it needs a path of its own instead of
  // the backend fixture.
  test::TempFolder folder;
  SqliteDatabase db(folder / "leads.db");
  const RecordPages& pages = *db.record_pages();
  {
    // The inner block closes this second connection before the rows are read. The CAST stores the
    // bytes as text without checking that they are UTF-8.
    sqlite::Connection connection(folder / "leads.db");
    connection.execute("INSERT INTO leads (name, rating) VALUES (CAST(X'4163FF6D65' AS TEXT), NULL)");
  }
  const RowView view{StoredTable::leads, {"name", "rating"}, "ac", -1, false, 0};
  const auto rows = pages.rows_with_ids(view, pages.ids_in_view(view));
  ASSERT_EQ(rows.size(), 1u);
  // The bad byte is shown as U+FFFD, the replacement character, and the NULL rating as an empty
  // text. The filter "ac" still finds the row, so one bad byte does not hide the cell.
  EXPECT_THAT(rows[0].cells, ElementsAre("Ac\xEF\xBF\xBDme", ""));
}

// Rows as older versions may have left them too: NULL cells, a status in another case.
TEST_P(RecordPagesTest, EachTablesOutcomeIsReadFromItsStoredFieldsAndSortsAndFiltersLikeACell) {
  {
    // Written as SQL because these rows hold NULLs. The status is looked at before the contact
    // fields: late.example has an e-mail address but counts as failed, while mail.example with the
    // same kind of address counts as found. With no status and no contacts the outcome is "nothing
    // found".
    store_->execute(
        "INSERT INTO website_scans (website, email, phone, status) VALUES "
        "('https://mail.example', 'a@mail.example', '', 'Contacts found (2 pages scanned)'), "
        "('https://down.example', NULL, NULL, 'Failed: Could not connect to server'), "
        "('https://call.example', '', '555 0100', 'Contacts found'), "
        "('https://late.example', 'x@late.example', '', 'Failed: Timed out'), "
        "('https://quiet.example', NULL, NULL, NULL), "
        "('https://held.example', '', '', 'Stopped')");
    // A directory lead counts as enriched once a contact field is filled. "With Page" has just a
    // contact page, which is enough, and its NULL fields count the same as empty ones.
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
  // One extra phone number is the only kind of field that differs between the two leads besides
  // name and address, and it moves the outcome from "saved" to "enriched".
  found.phone_extra = "555 0199";
  ASSERT_TRUE(db_.save_lead(plain));
  ASSERT_TRUE(db_.save_lead(found));

  // Joins the first two cells of each row, so that one string shows both the computed outcome and
  // the row it belongs to.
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
  // The outcome is not a stored column, yet it sorts by its text like one. The two failed rows tie
  // and keep their id order, down before late.
  RowView sorted = scans;
  sorted.sort_column = 0;
  EXPECT_THAT(cells(sorted), ElementsAre("failed https://down.example", "failed https://late.example",
                                         "found e-mail https://mail.example", "nothing found https://quiet.example",
                                         "phone only https://call.example", "stopped https://held.example"));
  // The status column is not shown in this view, so "FAILED" can match only the computed outcome
  // "failed", without regard to case.
  RowView failed = scans;
  failed.filter = "FAILED";
  EXPECT_THAT(cells(failed), ElementsAre("failed https://down.example", "failed https://late.example"));
  // The largest possible id removes the upper bound, so the count must agree with the two rows
  // listed above. It shows that counting applies the filter to the computed column as well.
  EXPECT_EQ(pages_.count_in_view_through(failed, INT64_MAX), 2u);

  // Going down, "saved" stands before "enriched", although both rows would also come in this order
  // by id; the sort column 0 is the outcome.
  EXPECT_THAT(cells({StoredTable::leads, {"outcome", "name"}, "", 0, true, 0}),
              ElementsAre("saved Plain", "enriched Found"));
  EXPECT_THAT(cells({StoredTable::directory_leads, {"outcome", "name"}, "enriched", -1, false, 0}),
              ElementsAre("enriched With Page"));
}

TEST_P(RecordPagesTest, AColumnOutsideTheTablesOwnIsRefusedBeforeAnySql) {
  // Column names cannot be bound as SQL parameters, so a name has to be checked against the
  // table's own list before it gets into a statement. "status" is a real column, but of
  // website_scans, and is refused for leads too.
  for (const char* column : {"name; DROP TABLE leads", "status", "nope"}) {
    SCOPED_TRACE(column);
    EXPECT_THROW(pages_.ids_in_view({StoredTable::leads, {column}, "", 0, false, 0}), std::invalid_argument);
  }
  // One column is shown, so 0 is the highest sort column allowed and 3 points past the end.
  EXPECT_THROW(pages_.ids_in_view({StoredTable::leads, {"name"}, "", 3, false, 0}), std::invalid_argument);
  // Reading the leads still works, so the refused name with DROP TABLE in it did not reach the
  // database.
  EXPECT_NO_THROW(db_.get_leads());
}

// The rows whose shown cells hold the text by the cell filter itself, read from every row.
std::vector<std::int64_t> rows_holding(const RecordPages& pages, RowView view) {
  // The filter text must be taken before it is cleared below; with the text cleared, the pages
  // return each row of the view and the matching is done here. The view is a copy, so the caller's
  // filter stays as it was.
  const CellFilter filter(view.filter);
  view.filter.clear();
  std::vector<std::int64_t> ids;
  for (const auto& row : pages.rows_with_ids(view, pages.ids_in_view(view))) {
    if (std::any_of(row.cells.begin(), row.cells.end(), [&](const auto& cell) { return filter.matches(cell); })) {
      ids.push_back(row.id);
    }
  }
  return ids;
}

// Two objects work on one file here: db_ saves the rows and pages_ reads them and keeps the filter
// index. db_ is declared first, so the store exists by the time pages_ opens it.
class FilterIndexTest : public ::testing::Test {
 protected:
  // The columns shown when index and cell filter are compared. They include the computed outcome,
  // so a text such as "fail" can match there as well as in the status.
  static constexpr const char* SCAN_COLUMNS[] = {"outcome",      "website",      "email", "phone",
                                                 "contact_page", "social_links", "status"};

  void save_scan(const char* website, const char* email, const char* status) {
    db_.save_website_scan({website, email, "", "", "", status});
  }

  // Each row brings one difficulty: mixed case, a failure, a stop, letters that fold to ASCII
  // ones, quotes with a percent sign, and letters beyond ASCII.
  void save_scans() {
    save_scan("https://acme.example", "Sales@Acme.example", "Contacts found (2 pages scanned)");
    save_scan("https://down.example", "", "Failed: Could not connect to server");
    save_scan("https://held.example", "", "Stopped");
    // The literal is split after the escape because a hex escape takes in as many hex digits as
    // follow. Written in one piece, the "e" of "elvin" would become part of the number.
    save_scan("https://kelvin.example", "",
              "\xE2\x84\xAA"
              "elvin and \xC5\xBFun");  // the Kelvin sign, a long s
    save_scan("https://quote.example", "", "said \"hello\" 100%");
    save_scan("https://umlaut.example", "", "Ärzte Köln");
  }

  // The filter gives the rows the cell filter keeps, read through the index where it can be.
  void expect_filters_as_the_cell_filter(const std::vector<std::string>& typed_texts) {
    // Without this check the test could pass for the wrong reason: while the index is incomplete,
    // the store may read each row itself and agree with the reference trivially.
    sqlite::Connection connection(folder_ / "leads.db");
    ASSERT_TRUE(filter_index_complete(connection, StoredTable::website_scans));
    for (const auto& typed : typed_texts) {
      SCOPED_TRACE(typed);
      const RowView view{
          StoredTable::website_scans, {std::begin(SCAN_COLUMNS), std::end(SCAN_COLUMNS)}, typed, -1, false, 0};
      EXPECT_EQ(pages_.ids_in_view(view), rows_holding(pages_, view));
      // Sorted by website, the ids come in another order than the reference gives. They are put
      // back into id order before comparing, so this part checks which rows are found and not how
      // they are sorted.
      RowView sorted = view;
      sorted.sort_column = 1;
      std::vector<std::int64_t> ids = pages_.ids_in_view(sorted);
      std::sort(ids.begin(), ids.end());
      EXPECT_EQ(ids, rows_holding(pages_, view)) << "sorted";
    }
  }

  test::TempFolder folder_;
  SqliteDatabase db_{folder_ / "leads.db"};
  SqliteRecordPages pages_{folder_ / "leads.db"};
};

// The index is used only where it gives the same rows as the cell filter. Two characters are too
// short for it, and "ärz" has three letters but one of them is not ASCII, so both get no indexed
// filter.
TEST_F(FilterIndexTest, AnswersTextsOfThreeAsciiCharactersOrMoreAndLeavesTheRestToTheCellFilter) {
  const std::vector<std::string> columns{"outcome", "website", "status"};
  const struct {
    // A string_view, because the last text holds a zero byte. Its length of 3 is given explicitly,
    // as a plain literal would be read as just "a".
    std::string_view typed;
    bool indexed;
  } cases[] = {
      {"acm", true}, {"ACME.EX", true}, {"say \"hi\"", true}, {"ac", false}, {"ärz", false}, {{"a\0b", 3}, false},
  };
  for (const auto& filtering : cases) {
    SCOPED_TRACE(filtering.typed);
    EXPECT_EQ(indexed_filter(StoredTable::website_scans, columns, filtering.typed).has_value(), filtering.indexed);
  }
  // The match names the shown columns in braces, so hits in hidden columns do not count. The typed
  // text goes in as one quoted phrase with its own quotes doubled, which keeps it from being read
  // as query syntax.
  EXPECT_EQ(indexed_filter(StoredTable::website_scans, columns, "say \"hi\"")->match,
            "{outcome website status} : \"say \"\"hi\"\"\"");
  // One column outside the index is enough to give up the index for the whole view, since rows
  // matching only there would be missed.
  EXPECT_FALSE(indexed_filter(StoredTable::website_scans, {"website", "scanned_at"}, "acme")) << "a column not indexed";
}

TEST_F(FilterIndexTest, RowsSavedChangedReplacedAndDeletedAfterTheIndexFilterAsEveryRowReadWould) {
  // Waiting before anything is saved means the index is finished while the table is empty. The
  // rows below can then get into it only by being added as they are saved.
  pages_.wait_for_filter_index();
  save_scans();
  // The list mixes texts the index can answer with ones it leaves alone, such as "k", "ap",
  // "ärzte" and the empty text. No results are written down, because the cell filter's own answer
  // is the expected one.
  const std::vector<std::string> typed_texts{"acme",    "SALES@", "ple", "found e", "fail",    "FAILED", "stopped",
                                             "nothing", "elvin",  "kel", "sun",     "\"hello", "100%",   "ärzte",
                                             "zte",     "ap",     "k",   "",        "e-mail",  "xyz",    "s p"};
  expect_filters_as_the_cell_filter(typed_texts);
  // Scanned again: the earlier row is replaced by one with another outcome.
  save_scan("https://down.example", "info@down.example", "Contacts found");
  // This row changes from found to failed and loses its address, so "SALES@" must stop finding it
  // and "fail" must start to.
  save_scan("https://acme.example", "", "Failed: HTTP error 500");
  {
    sqlite::Connection connection(folder_ / "leads.db");
    // The change comes through a plain connection that knows nothing of record pages. The index
    // can follow it only through triggers in the database itself.
    connection.execute("UPDATE website_scans SET status = 'Stopped by hand' WHERE website = 'https://held.example'");
  }
  // Looks in the website column alone, so the lookup gives the one row to delete without depending
  // on the Kelvin sign in its status.
  const auto kelvin = pages_.ids_in_view({StoredTable::website_scans, {"website"}, "kelvin", -1, false, 0});
  ASSERT_EQ(kelvin.size(), 1u);
  EXPECT_EQ(pages_.delete_rows(StoredTable::website_scans, kelvin), 1u);
  expect_filters_as_the_cell_filter(typed_texts);
  EXPECT_TRUE(pages_.ids_in_view({StoredTable::website_scans, {"website"}, "kelvin", -1, false, 0}).empty());
}

TEST_F(FilterIndexTest, RowsStoredBeforeTheIndexAreAddedToIt) {
  save_scans();
  {
    // As a store of an earlier version: its rows were saved before any index.
    sqlite::Connection connection(folder_ / "leads.db");
    // The first build has to be over before its tables are taken away, or it could still be
    // writing while they are dropped.
    pages_.wait_for_filter_index();
    // Ids far apart are added by rows, not by the ids between them.
    connection.execute(
        "INSERT INTO website_scans (id, website, status) VALUES (900000000000, 'https://far.example', 'Done')");
    // Table, progress and triggers go together. Were the progress rows left, the store could take
    // the index for complete, and left triggers would write to a table that is gone.
    connection.execute("DROP TABLE website_scans_filter");
    connection.execute("DELETE FROM filter_index_progress");
    for (const char* trigger : {"insert", "delete", "update", "replace"}) {
      connection.execute(("DROP TRIGGER website_scans_filter_" + std::string(trigger)).c_str());
    }
  }
  // A second object opens the same file and builds the index anew. The checks below read through
  // pages_, so they also show that the rebuilt index serves an object opened earlier.
  SqliteRecordPages reopened(folder_ / "leads.db");
  reopened.wait_for_filter_index();
  expect_filters_as_the_cell_filter({"acme", "fail", "ple", "zte", "far.ex"});
}

TEST_F(FilterIndexTest, AStoreThatCannotBeWrittenToIsFilteredWithTheIndexItHasOrWithout) {
  save_scans();
  pages_.wait_for_filter_index();
  test::TempFolder unindexed_folder;
  {
    // This store is opened for saving one row and closed again without waiting for a filter index,
    // in contrast to the first store, whose index is complete.
    SqliteDatabase unindexed(unindexed_folder / "leads.db");
    unindexed.save_website_scan({"https://acme.example", "", "", "", "", "Done"});
  }
  for (const auto& folder : {folder_.path(), unindexed_folder.path()}) {
    // The folder loses its write permission as well as the file, because SQLite creates its
    // journal files next to the database.
    std::filesystem::permissions(folder, std::filesystem::perms(0555));
    std::filesystem::permissions(folder / "leads.db", std::filesystem::perms(0444));
  }
  // File permissions do not stop the root user, so the reading is done as an ordinary one. The
  // counts come back as text and are compared outside.
  const std::string shown = test::run_as_ordinary_user([&] {
    std::string text;
    for (const auto& folder : {folder_.path(), unindexed_folder.path()}) {
      SqliteRecordPages pages(folder / "leads.db");
      // The wait must also return where no index can be built, instead of hanging or throwing.
      pages.wait_for_filter_index();
      const RowView view{StoredTable::website_scans, {"website"}, "ACME", -1, false, 0};
      text += std::to_string(pages.ids_in_view(view).size()) + " ";
    }
    return text;
  });
  // The folders become writable again so that their files can be removed when the test ends.
  for (const auto& folder : {folder_.path(), unindexed_folder.path()}) {
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
  }
  // One matching row from each store: "1 " with the index and "1 " without it.
  EXPECT_EQ(shown, "1 1 ");
}

// The index computes each row's outcome in SQL; the run's account reads it from the row.
TEST_F(FilterIndexTest, TheOutcomeIndexedIsTheOutcomeTheAccountReads) {
  // The outcome exists twice, in SQL and in C++, and the two must agree at the edges: an address
  // beside a failure, "Failed" with nothing after it, a status in lower case and one that starts
  // with a space.
  const ScanRow rows[] = {
      {"https://a.example", "a@a.example", "555", "", "", "Contacts found"},
      {"https://b.example", "", "555", "", "", "Contacts found"},
      {"https://c.example", "", "", "", "", ""},
      {"https://d.example", "d@d.example", "", "", "", "Failed: Timed out"},
      {"https://e.example", "", "", "", "", "Failed"},
      {"https://f.example", "", "", "", "", "Stopped before the end"},
      {"https://g.example", "", "", "", "", "failed in lower case"},
      {"https://h.example", "", "", "", "", " Stopped"},
  };
  for (const auto& row : rows) db_.save_website_scan(row);
  const RowView view{StoredTable::website_scans, {"outcome", "website"}, "", -1, false, 0};
  const auto shown = pages_.rows_with_ids(view, pages_.ids_in_view(view));
  // The websites all differ, so no row replaces another, and the id order is the order of saving.
  // That is what lets row i be compared with shown[i].
  ASSERT_EQ(shown.size(), std::size(rows));
  for (std::size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(rows[i].website);
    EXPECT_EQ(shown[i].cells.at(0), scan_outcome_text(scan_outcome(rows[i])));
  }
}

// Numbers first by value, then texts with A-Z read as a-z, equal cells in id order both ways.
std::vector<std::int64_t> sorted_by_reference(const RecordPages& pages, RowView view) {
  // The column is remembered before the view's sort is switched off. The rows then arrive in id
  // order, which the stable sort below keeps for equal keys.
  const auto column = std::size_t(view.sort_column);
  const bool descending = view.descending;
  view.sort_column = -1;
  auto rows = pages.rows_with_ids(view, pages.ids_in_view(view));
  // The first part puts numbers before texts, since false sorts before true. "(1,204)" becomes
  // (false, 1204, "") and "Abc" becomes (true, 0, "abc"), so the unused part is the same within
  // each group and cannot affect the order.
  const auto key = [&](const StoredRow& row) {
    const auto number = sort_number(row.cells.at(column));
    return std::make_tuple(!number.has_value(), number.value_or(0), number ? "" : ascii_lower(row.cells.at(column)));
  };
  // Going down swaps the two sides instead of reversing the result, so rows with equal keys stay
  // in ascending id order.
  std::stable_sort(rows.begin(), rows.end(), [&](const StoredRow& a, const StoredRow& b) {
    return descending ? key(b) < key(a) : key(a) < key(b);
  });
  std::vector<std::int64_t> ids;
  for (const auto& row : rows) ids.push_back(row.id);
  return ids;
}

TEST_F(FilterIndexTest, ASortReadFromTheColumnsIndexOrdersAsTheStoreDoes) {
  {
    sqlite::Connection connection(folder_ / "leads.db");
    // The values are picked for ties and mixed kinds: NULL beside an empty text, "-0" beside "0",
    // which are equal by value, names that are numbers, and one name in three different cases.
    connection.execute(
        "INSERT INTO leads (name, rating, maps_url) VALUES ('bravo', '9', 'u1'), (NULL, '10', 'u2'), ('Alpha', "
        "'(1,204)', 'u3'), ('', NULL, 'u4'), ('alpha', '-0', 'u5'), ('Ärzte', '0', 'u6'), ('10', 'x', 'u7'), "
        "('9', '', 'u8'), (4.5, 4.5, 'u9'), ('ALPHA', '9', 'u10'), ('zulu', 'abc', 'u11'), (NULL, 'Abc', 'u12')");
  }
  pages_.wait_for_filter_index();
  // Two columns, two directions, two starting ids and three filters make 24 views. Starting after
  // id 4 cuts into the middle of the rows, so the lower bound is tested together with sort and
  // filter.
  for (const int column : {0, 1}) {
    for (const bool descending : {false, true}) {
      for (const std::int64_t after : {0, 4}) {
        // No filter, one the filter index answers, and one it leaves to the cell filter.
        for (const char* filter : {"", "alpha", "a"}) {
          SCOPED_TRACE(testing::Message()
                       << column << (descending ? " down" : " up") << " after " << after << " " << filter);
          RowView view = leads_view(filter, column, descending);
          view.after_id = after;
          EXPECT_EQ(pages_.ids_in_view(view), sorted_by_reference(pages_, view));
        }
      }
    }
  }
  {
    // A value stored as bytes stands after every text in the index; the store sorts instead.
    sqlite::Connection connection(folder_ / "leads.db");
    // The name is stored as bytes and not as text, which SQLite orders after all texts whatever
    // the letters are. Read as text it belongs near the front, so the index order can no longer be
    // used as it is.
    connection.execute("INSERT INTO leads (name, maps_url) VALUES (CAST('Aardvark' AS BLOB), 'u13')");
  }
  EXPECT_EQ(pages_.ids_in_view(leads_view("", 0)), sorted_by_reference(pages_, leads_view("", 0)));
}

// The whole cell must be a number. Commas are accepted only inside brackets and in proper groups
// of three, so "(1,204)" is 1204 while "1,204" and "(1,20)" are texts. "nan" and "inf" are refused
// too, though common number parsers take them.
TEST(SortNumber, ReadsWholeDecimalNumbersAndBracketedCountsOnly) {
  const struct {
    const char* cell;
    // An empty optional, written {} below, means that the cell sorts as a text.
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

// An ASCII text is matched with A-Z equal to a-z and nothing more, so "k" does not find the Kelvin
// sign although that folds to k. Texts with other letters are folded, which joins ß with its
// capital form, but accents still count: "é" does not find "e".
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

namespace ft {
namespace {

// The first rows a table shows while it reads the rest are the first of the whole list, whichever
// way the store reads them: stopping early in arrival order, through the filter index or not, or
// sorting whole.
TEST(FirstIdsInView, AreThePrefixOfTheIdsInViewForEveryFilterSortAndLimit) {
  test::TempFolder folder;
  SqliteDatabase db(folder / "leads.db");
  // Every third lead is a Lumen, which gives 20 of them and 40 Acmes. Ratings run from 0 to 6, so
  // the filter "7" can match only in names: 7, 17, 27, 37, 47 and 57.
  for (int i = 0; i < 60; ++i) {
    Lead lead;
    lead.name = (i % 3 == 0 ? "Lumen " : "Acme ") + std::to_string(i);
    lead.rating = std::to_string(i % 7);
    lead.maps_url = "https://maps.example/" + std::to_string(i);
    ASSERT_TRUE(db.save_lead(lead));
  }
  SqliteRecordPages pages(folder / "leads.db");
  // Texts of three characters or more should go through the finished index here; "lu" and "lum"
  // differ by just that and find the same rows.
  pages.wait_for_filter_index();
  const struct {
    const char* filter;
    int sort_column;
    bool descending;
    std::int64_t after_id;
  } views[] = {
      {"", -1, false, 0},    {"", -1, false, 25},    {"7", -1, false, 0},       {"lu", -1, false, 0},
      {"lum", -1, false, 0}, {"ACME", -1, false, 7}, {"nowhere", -1, false, 0}, {"zq", -1, false, 0},
      {"", 0, false, 0},     {"", 1, true, 0},       {"lu", 0, true, 0},        {"lume", 1, false, 10},
  };
  for (const auto& shown : views) {
    const RowView view{StoredTable::leads, {"name", "rating"}, shown.filter,
                       shown.sort_column,  shown.descending,   shown.after_id};
    const auto all = pages.ids_in_view(view);
    // The limits cover nothing, one row, a part, the exact size and more than there is. For "7"
    // with its six rows even the limit 7 goes past the end, and for "nowhere" the size itself is
    // 0.
    for (const std::size_t limit : {std::size_t(0), std::size_t(1), std::size_t(7), all.size(), all.size() + 5}) {
      SCOPED_TRACE(testing::Message() << "\"" << shown.filter << "\" sorted by " << shown.sort_column
                                      << (shown.descending ? " down" : " up") << " after " << shown.after_id
                                      << " limit " << limit);
      // The limit is cut to the size of the list, as stepping an iterator past the end is
      // undefined.
      const std::vector<std::int64_t> prefix(all.begin(), all.begin() + std::ptrdiff_t(std::min(limit, all.size())));
      EXPECT_EQ(pages.first_ids_in_view(view, limit), prefix);
    }
  }
}

}  // namespace
}  // namespace ft
