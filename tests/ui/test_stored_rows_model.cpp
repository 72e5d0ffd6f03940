/*
 * Tests the table model against a real SQLite file, without a window. Rows are written through the
 * database object or a direct connection, the model is then told to look again, and its rows,
 * counts and signals are compared with what the store holds. The page reader wrapped around the
 * store counts the rows read and can hold back reads of a whole view, which makes the moments in
 * the middle of a background read testable. Large views finish later, so tests wait for reading()
 * to turn false before they look at the result.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>
#include <condition_variable>
#include <mutex>

#include "store/sqlite_connection.h"
#include "store/sqlite_database.h"
#include "store/sqlite_record_pages.h"
#include "support/temp_folder.h"
#include "ui/stored_rows_model.h"

namespace ft {
namespace {

using ::testing::ElementsAre;

// The real store, with a count of the rows whose cells the model asked for, and whose reads of
// a whole view wait while held, so that a test sees the table before the rest of a view is in.
class CountedPages : public SqliteRecordPages {
 public:
  using SqliteRecordPages::SqliteRecordPages;
  // Counts the ids asked for and not the calls, so a test can tell exactly how many rows a page
  // read covered.
  std::vector<StoredRow> rows_with_ids(const RowView& view, std::span<const std::int64_t> ids) const override {
    rows_read += ids.size();
    return SqliteRecordPages::rows_with_ids(view, ids);
  }
  std::vector<std::int64_t> ids_in_view(const RowView& view) const override {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [this] { return !held_; });
    // The lock is given up before the real read, so hold() and release() on the test's thread do
    // not wait for a long query.
    lock.unlock();
    return SqliteRecordPages::ids_in_view(view);
  }
  void hold() {
    const std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    {
      // The flag changes under the lock so that a reader about to wait cannot miss it. Waking
      // comes after the inner block, when the readers can take the lock at once.
      const std::lock_guard lock(mutex_);
      held_ = false;
    }
    opened_.notify_all();
  }
  mutable std::size_t rows_read = 0;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable opened_;
  bool held_ = false;
};

// Column numbers used by the tests follow this list: 0 is the name and 1 the phone. Filter texts
// are looked for in both.
const std::vector<TableColumn> COLUMNS{{"Name", "name"}, {"Phone", "phone"}};

class StoredRowsModelTest : public ::testing::Test {
 protected:
  // Writes leads numbered from 0 with direct inserts in a single transaction, which is far quicker
  // than a commit for each of many thousand rows. The phone is the last digit of the number, so a
  // filter on one digit finds at least every tenth lead.
  void store_many(int count) {
    sqlite::Connection connection(folder_ / "leads.db");
    sqlite::Transaction transaction(connection, sqlite::Transaction::Kind::write);
    for (int i = 0; i < count; ++i) {
      sqlite::Statement one = connection.prepare("INSERT INTO leads (name, phone) VALUES (?, ?)");
      one.bind(1, "Lead " + std::to_string(i));
      one.bind(2, std::to_string(i % 10));
      one.step();
    }
    transaction.commit();
  }
  Lead lead(const std::string& name, const std::string& phone = "") const {
    Lead made;
    made.name = name;
    made.phone = phone;
    // The listing address is made from the name, so leads with different names also have different
    // addresses.
    made.maps_url = "https://maps.example/" + name;
    return made;
  }
  QStringList names() const {
    QStringList shown;
    for (int row = 0; row < model_.rowCount(); ++row) shown << model_.index(row, 0).data().toString();
    return shown;
  }

  // Members are built in this order and destroyed in reverse. The folder must outlive everything
  // that has the file open, and the database comes before the page reader and the model that read
  // its tables.
  test::TempFolder folder_;
  SqliteDatabase db_{folder_ / "leads.db"};
  std::shared_ptr<CountedPages> counted_ = std::make_shared<CountedPages>(folder_ / "leads.db");
  // Gives the tests access to the counter and to hold() while the model shares ownership of the
  // same object.
  CountedPages& pages_ = *counted_;
  StoredRowsModel model_{COLUMNS, StoredTable::leads, counted_};
};

TEST_F(StoredRowsModelTest, CellsAreReadAPageAtATimeAndOnlyAFewPagesAreKept) {
  constexpr int ROWS = 3000;
  store_many(ROWS);
  model_.show_rows_after(0);
  ASSERT_EQ(model_.rowCount(), ROWS);
  EXPECT_EQ(pages_.rows_read, 0u) << "opening reads ids only";

  EXPECT_EQ(model_.index(0, 0).data().toString(), "Lead 0");
  // The phone is the lead's number modulo ten, so "7" in the last row of the first page means that
  // PAGE_ROWS ends in 8. Both cells lie on the same page, hence a single page read.
  EXPECT_EQ(model_.index(StoredRowsModel::PAGE_ROWS - 1, 1).data().toString(), "7");
  EXPECT_EQ(pages_.rows_read, std::size_t(StoredRowsModel::PAGE_ROWS));
  // Scrolling top to bottom reads each row once.
  for (int row = 0; row < ROWS; ++row) ASSERT_EQ(model_.index(row, 0).data().toString(), QString("Lead %1").arg(row));
  // The total is exactly ROWS because the first page was still cached when the loop began.
  EXPECT_EQ(pages_.rows_read, std::size_t(ROWS));
  // Far more pages than are kept: the first one has gone and is read again.
  ASSERT_GT(ROWS / StoredRowsModel::PAGE_ROWS, int(StoredRowsModel::MAX_CACHED_PAGES));
  EXPECT_EQ(model_.index(0, 0).data().toString(), "Lead 0");
  EXPECT_EQ(pages_.rows_read, std::size_t(ROWS + StoredRowsModel::PAGE_ROWS));
  EXPECT_EQ(model_.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Phone");
  EXPECT_FALSE(model_.index(0, 0).flags().testFlag(Qt::ItemIsEditable));
}

TEST_F(StoredRowsModelTest, SortAndFilterRunInTheStoreAndNewRowsJoinTheView) {
  for (const char* name : {"bravo", "Alpha", "charlie"}) ASSERT_TRUE(db_.save_lead(lead(name)));
  model_.show_rows_after(0);
  model_.sort(0, Qt::AscendingOrder);
  EXPECT_EQ(names(), QStringList({"Alpha", "bravo", "charlie"}));
  ASSERT_TRUE(db_.save_lead(lead("Beta")));
  model_.take_new_rows();
  EXPECT_EQ(names(), QStringList({"Alpha", "Beta", "bravo", "charlie"})) << "a new row takes its sorted place";
  // Column -1 means no sort, so the rows go back to arrival order.
  model_.sort(-1);
  EXPECT_EQ(names(), QStringList({"bravo", "Alpha", "charlie", "Beta"}));

  // All four names contain an "a" in one case or the other, so nothing is hidden. "AR" then leaves
  // only "charlie".
  model_.set_filter_text("A");
  EXPECT_EQ(names(), QStringList({"bravo", "Alpha", "charlie", "Beta"}));
  model_.set_filter_text("AR");
  EXPECT_EQ(names(), QStringList({"charlie"}));
  EXPECT_EQ(model_.rows_without_filter(), 4);
  ASSERT_TRUE(db_.save_lead(lead("Barbara")));
  ASSERT_TRUE(db_.save_lead(lead("Zed")));
  // Of the two new rows only "Barbara" contains "ar", yet the count without the filter rises by
  // both, from 4 to 6.
  model_.take_new_rows();
  EXPECT_EQ(names(), QStringList({"charlie", "Barbara"}));
  EXPECT_EQ(model_.rows_without_filter(), 6);
  // A row the store refused follows the filter too, after the stored rows.
  model_.add_unsaved_row(to_record(lead("Garden", "Could not save result: disk full")));
  model_.add_unsaved_row(to_record(lead("Pond")));
  EXPECT_EQ(names(), QStringList({"charlie", "Barbara", "Garden"}));
  // A row that was never stored has id 0, which tells it apart from stored rows. Both unsaved rows
  // count towards the total of 8, the hidden one too.
  EXPECT_EQ(model_.id_at(2), 0);
  EXPECT_EQ(model_.rows_without_filter(), 8);
}

TEST_F(StoredRowsModelTest, ARunsViewShowsOnlyItsRowsAndExportsThemInArrivalOrder) {
  ASSERT_TRUE(db_.save_lead(lead("Before")));
  // The view starts after the newest id in the store, so rows that were there before are left out
  // and only later ones can join.
  model_.show_rows_after(pages_.latest_id(StoredTable::leads));
  EXPECT_EQ(model_.rowCount(), 0);
  for (const char* name : {"b-run", "a-run"}) ASSERT_TRUE(db_.save_lead(lead(name)));
  model_.take_new_rows();
  model_.sort(0, Qt::AscendingOrder);
  model_.set_filter_text("a-");
  EXPECT_EQ(names(), QStringList({"a-run"}));
  std::vector<std::string> exported;
  for (const auto& record : model_.records()) exported.push_back(record.text("name"));
  EXPECT_THAT(exported, ElementsAre("b-run", "a-run")) << "the run's rows, filter and sort aside";
  model_.show_rows_after(0);
  EXPECT_EQ(names(), QStringList({"a-run"})) << "the filter stays";
  model_.set_filter_text("");
  // The sort by name is still in force. It ignores case, or else the capital letter would put
  // "Before" first.
  EXPECT_EQ(names(), QStringList({"a-run", "b-run", "Before"}));
}

TEST_F(StoredRowsModelTest, ALargeViewIsSortedAndFilteredInTheBackgroundWhileTheRowsShownStay) {
  // Just above the limit for reading at once, which sends the sort and the filter to the
  // background. The names expected below also need leads numbered up to 20009.
  constexpr int ROWS = StoredRowsModel::ROWS_READ_AT_ONCE + 500;
  store_many(ROWS);
  model_.show_rows_after(0);
  model_.sort(0, Qt::DescendingOrder);
  EXPECT_TRUE(model_.reading());
  EXPECT_EQ(model_.index(0, 0).data().toString(), "Lead 0") << "the old order until the new one is in";
  // A row saved meanwhile is taken in once the read ends.
  ASSERT_TRUE(db_.save_lead(lead("Zulu")));
  model_.take_new_rows();
  // Both conditions are needed: the read that was under way may end without the row saved
  // meanwhile, which a further read then brings in.
  ASSERT_TRUE(QTest::qWaitFor([this] { return !model_.reading() && model_.rowCount() == ROWS + 1; }, 30000));
  EXPECT_EQ(model_.index(0, 0).data().toString(), "Zulu");
  // Names sort as text, so "Lead 9999" ranks above every longer number that starts with a smaller
  // digit.
  EXPECT_EQ(model_.index(1, 0).data().toString(), "Lead 9999");
  // Its outcomes are counted in the background too, the row taken in among them.
  using Counts = std::vector<std::pair<std::string_view, std::size_t>>;
  ASSERT_TRUE(QTest::qWaitFor([this] { return model_.outcome_counts() == Counts{{"saved", ROWS + 1}}; }, 30000));

  // Two changes in a row: only the later one is shown.
  model_.set_filter_text("Lead 1234");
  model_.set_filter_text("Lead 2000");
  ASSERT_TRUE(QTest::qWaitFor([this] { return !model_.reading(); }, 30000));
  // Gives a late result of the first filter time to arrive, so that the check below would notice
  // if it replaced the second.
  QTest::qWait(50);
  // Eleven names contain the text: 2000 itself and 20000 to 20009. In descending text order the
  // shortest comes last.
  EXPECT_EQ(names(), QStringList({"Lead 20009", "Lead 20008", "Lead 20007", "Lead 20006", "Lead 20005", "Lead 20004",
                                  "Lead 20003", "Lead 20002", "Lead 20001", "Lead 20000", "Lead 2000"}));
  EXPECT_EQ(model_.rows_without_filter(), ROWS + 1);
  EXPECT_EQ(model_.outcome_counts(), (Counts{{"saved", ROWS + 1}})) << "a new filter leaves the counts";
  // A row saved between two changes is counted by the next one.
  ASSERT_TRUE(db_.save_lead(lead("Lead 2000 late")));
  // Only the case of the text differs, so the same eleven rows match again and the late one makes
  // twelve. No take_new_rows() is called: the change of filter itself has to find the row.
  model_.set_filter_text("lead 2000");
  ASSERT_TRUE(QTest::qWaitFor([this] { return !model_.reading(); }, 30000));
  EXPECT_EQ(model_.rows_without_filter(), ROWS + 2);
  EXPECT_EQ(model_.outcome_counts(), (Counts{{"saved", ROWS + 2}}));
  EXPECT_EQ(model_.rowCount(), 12);
}

TEST_F(StoredRowsModelTest, ARunCountsTheRowsReportedSinceItStartedStoredOrRefused) {
  ASSERT_TRUE(db_.save_lead(lead("earlier")));
  model_.show_rows_after(0);
  EXPECT_FALSE(model_.run_outcome_counts()) << "no run yet";
  model_.start_run();
  using Counts = std::vector<std::pair<std::string_view, std::size_t>>;
  // Once a run has started the result holds an empty list, whereas before it there is no result at
  // all.
  EXPECT_EQ(model_.run_outcome_counts(), Counts{});

  Lead enriched = lead("enriched");
  // The e-mail is what makes this lead count as "enriched" rather than "saved".
  enriched.email = "hello@enriched.example";
  for (const Lead& reported : {enriched, lead("plain")}) {
    ASSERT_TRUE(db_.save_lead(reported));
    // A row is saved first and reported afterwards, so the model finds it in the store. The
    // refused row below is reported without being saved and brings its reason in the status field.
    model_.take_reported_row(to_record(reported));
  }
  Record refused = to_record(lead("refused"));
  refused.set("status", "Could not save result: disk full");
  model_.take_reported_row(refused);
  EXPECT_EQ(model_.run_outcome_counts(), (Counts{{"enriched", 1}, {"saved", 1}, {"not saved", 1}}));
  // The whole view has one more "saved" row than the run, namely the one stored before the run
  // began.
  EXPECT_EQ(model_.outcome_counts(), (Counts{{"enriched", 1}, {"saved", 2}, {"not saved", 1}}));

  model_.start_run();
  EXPECT_EQ(model_.run_outcome_counts(), Counts{}) << "the next run counts from nothing";
}

TEST_F(StoredRowsModelTest, DeletedRowsLeaveTheStoreAndTheView) {
  for (const char* name : {"keep", "junk", "keep too", "junk too"}) ASSERT_TRUE(db_.save_lead(lead(name)));
  model_.show_rows_after(0);
  model_.add_unsaved_row(to_record(lead("unsaved junk")));
  // The numbers are positions in the view, not ids. Row 4 is the unsaved one, which exists only in
  // the model but still counts among the three deleted.
  EXPECT_EQ(model_.delete_rows({1, 3, 4}), 3u);
  EXPECT_EQ(names(), QStringList({"keep", "keep too"}));
  ASSERT_EQ(db_.get_leads().size(), 2u);
  // get_leads() returns the newest lead first, the reverse of the order in the view.
  EXPECT_EQ(db_.get_leads()[0].text("name"), "keep too");
}

TEST_F(StoredRowsModelTest, AStoreThatFailsKeepsTheRowsShownAndSaysWhy) {
  for (const char* name : {"one", "two"}) ASSERT_TRUE(db_.save_lead(lead(name)));
  model_.show_rows_after(0);
  QSignalSpy failures(&model_, &StoredRowsModel::read_failed);
  {
    // The table is dropped through a separate connection in its own block, so that the connection
    // is closed before the model reads again.
    sqlite::Connection connection(folder_ / "leads.db");
    connection.execute("DROP TABLE leads");
  }
  model_.sort(0, Qt::DescendingOrder);
  model_.set_filter_text("o");
  // Each of the two changes fails on its own and is reported once, before the call returns. The
  // rows shown stay because the ids of the old view are kept.
  ASSERT_EQ(failures.count(), 2);
  EXPECT_TRUE(failures.at(0).at(0).toString().contains("leads")) << failures.at(0).at(0).toString().toStdString();
  EXPECT_EQ(model_.rowCount(), 2);
  // No cell has been read so far, so this one cannot come from the cache. The failed page read
  // yields an empty text and one more signal, hence at least three.
  EXPECT_EQ(model_.index(0, 0).data().toString(), "") << "cells that cannot be read show empty";
  EXPECT_GE(failures.count(), 3);
  EXPECT_THROW(model_.show_rows_after(0), DatabaseError) << "opening fails loudly";
}

}  // namespace
}  // namespace ft

namespace ft {
namespace {

// A website scanned again replaces its row; a filtered view learns of it from the store's count
// of its rows without the filter.
TEST_F(StoredRowsModelTest, AFilteredScanViewDropsARowReplacedBehindItAndKeepsTheOthers) {
  const auto scan = [](const std::string& website, const std::string& status) {
    return ScanRow{website, "", "", "", "", status};
  };
  for (const char* website : {"https://a.example", "https://b.example", "https://c.example"}) {
    db_.save_website_scan(scan(website, "No contacts found"));
  }
  // A second model on the same page reader but another stored table, with its own columns, filter
  // and count.
  StoredRowsModel scans({{"Website", "website"}, {"Status", "status"}}, StoredTable::website_scans, counted_);
  scans.show_rows_after(0);
  // "No contacts found" contains the text, so all three rows pass until one is given a failure
  // status.
  scans.set_filter_text("found");
  ASSERT_EQ(scans.rowCount(), 3);
  const auto websites = [&] {
    QStringList shown;
    for (int row = 0; row < scans.rowCount(); ++row) shown << scans.index(row, 0).data().toString();
    return shown;
  };
  db_.save_website_scan(scan("https://b.example", "Failed: Timed out"));  // leaves the filter
  scans.take_new_rows();
  EXPECT_EQ(websites(), QStringList({"https://a.example", "https://c.example"}));
  // The replaced row still exists behind the filter, so the count stays at three.
  EXPECT_EQ(scans.rows_without_filter(), 3);
  db_.save_website_scan(scan("https://d.example", "Contacts found"));  // new, within the filter
  scans.take_new_rows();
  EXPECT_EQ(websites(), QStringList({"https://a.example", "https://c.example", "https://d.example"}));
  db_.save_website_scan(scan("https://a.example", "Contacts found"));  // replaced within the filter
  scans.take_new_rows();
  // A website scanned again moves to the end as if it had just arrived, although it never left the
  // filter.
  EXPECT_EQ(websites(), QStringList({"https://c.example", "https://d.example", "https://a.example"}));
  EXPECT_EQ(scans.rows_without_filter(), 4);
}

}  // namespace
}  // namespace ft

namespace ft {
namespace {

class FirstRowsTest : public StoredRowsModelTest {
 protected:
  // This destructor runs before the members of the base fixture are destroyed, so the model is not
  // taken down while a read still waits on the hold.
  ~FirstRowsTest() override { pages_.release(); }  // a test that fails leaves no read waiting

  std::vector<std::int64_t> shown_ids() const {
    std::vector<std::int64_t> ids;
    for (int row = 0; row < model_.rowCount(); ++row) ids.push_back(model_.id_at(row));
    return ids;
  }
  std::vector<std::int64_t> ids_in_view(const std::string& filter) const {
    // Names the base class to get past the hold. The overriding version would make the test's own
    // thread wait for a release that only it can give.
    return pages_.SqliteRecordPages::ids_in_view({StoredTable::leads, {"name", "phone"}, filter, -1, false, 0});
  }
  bool read_ended() {
    return QTest::qWaitFor([this] { return !model_.reading(); }, 30000);
  }
};

TEST_F(FirstRowsTest, ALargeViewShowsItsFirstRowsAtOnceThenAddsTheRestKeepingTheSelection) {
  constexpr int ROWS = StoredRowsModel::ROWS_READ_AT_ONCE + 500;
  store_many(ROWS);
  // Held before the view is opened, so only the first rows can arrive and the rest cannot overtake
  // the checks below.
  pages_.hold();
  model_.show_rows_after(0);
  ASSERT_TRUE(model_.reading());
  // The first rows are one more than the limit, so the view holds 499 fewer than the table at this
  // point.
  ASSERT_EQ(model_.rowCount(), StoredRowsModel::ROWS_READ_AT_ONCE + 1);
  EXPECT_EQ(model_.index(0, 0).data().toString(), "Lead 0");
  EXPECT_EQ(model_.rows_without_filter(), model_.rowCount()) << "at least the rows shown, until counted";
  // A selection survives inserted rows but is lost when a model resets, so it shows from the
  // outside how the rest was added.
  QItemSelectionModel selection(&model_);
  selection.select(model_.index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  QSignalSpy resets(&model_, &QAbstractItemModel::modelReset);
  QSignalSpy inserted(&model_, &QAbstractItemModel::rowsInserted);
  // A row saved while the rest is read is taken in once it is in, once.
  ASSERT_TRUE(db_.save_lead(lead("Zulu")));
  model_.take_new_rows();

  pages_.release();
  ASSERT_TRUE(read_ended());
  EXPECT_EQ(resets.count(), 0) << "the rest is added after the first rows";
  EXPECT_GE(inserted.count(), 1);
  // Comparing all ids with a direct read shows that no row is missing, doubled or out of place
  // where the first rows meet the rest.
  EXPECT_EQ(shown_ids(), ids_in_view(""));
  EXPECT_EQ(model_.rowCount(), ROWS + 1);
  EXPECT_EQ(model_.index(ROWS, 0).data().toString(), "Zulu");
  EXPECT_EQ(model_.index(StoredRowsModel::ROWS_READ_AT_ONCE + 1, 0).data().toString(),
            QString("Lead %1").arg(StoredRowsModel::ROWS_READ_AT_ONCE + 1))
      << "the page where the first rows ended is read again whole";
  EXPECT_TRUE(selection.isRowSelected(3, {}));
  EXPECT_EQ(model_.rows_without_filter(), ROWS + 1);
  using Counts = std::vector<std::pair<std::string_view, std::size_t>>;
  EXPECT_TRUE(QTest::qWaitFor([this] { return model_.outcome_counts() == Counts{{"saved", ROWS + 1}}; }, 30000));
}

TEST_F(FirstRowsTest, AFilterShowsItsFirstRowsWhileTheRestIsReadAndOnlyTheLastFilterTypedStays) {
  constexpr int ROWS = StoredRowsModel::ROWS_READ_AT_ONCE + 500;
  store_many(ROWS);
  model_.show_rows_after(0);
  // The opening read has to be over before the hold, so that the only read held is that of the
  // filter.
  ASSERT_TRUE(read_ended());

  pages_.hold();
  model_.set_filter_text("7");
  // Even the first rows of a filter come from the background here, so they are waited for. They
  // must be the start of the complete result and not just any matching rows.
  ASSERT_TRUE(QTest::qWaitFor([this] { return model_.rowCount() == int(StoredRowsModel::FIRST_ROWS); }, 30000));
  EXPECT_TRUE(model_.reading());
  const auto all_sevens = ids_in_view("7");
  EXPECT_EQ(shown_ids(), std::vector(all_sevens.begin(), all_sevens.begin() + StoredRowsModel::FIRST_ROWS));
  // Shown rows exported meanwhile are the whole view's.
  std::size_t exported = 0;
  // Released before the export, so that a read of the whole view made by it does not wait on this
  // very thread.
  pages_.release();
  std::vector<Value> row;
  // Each call fills row with the next record and returns false at the end. The count must be that
  // of the complete view and not of the first rows then on screen.
  for (auto next = model_.shown_rows(); next(row);) ++exported;
  EXPECT_EQ(exported, all_sevens.size());
  ASSERT_TRUE(read_ended());
  EXPECT_EQ(shown_ids(), all_sevens);

  // Typed again while the rest of the earlier filter is read: the later one stays.
  pages_.hold();
  model_.set_filter_text("Lead 1");
  // Saved while the first filter is being read and matched only by the second, so it shows that
  // the later filter works on the store as it now is.
  ASSERT_TRUE(db_.save_lead(lead("Lead 2 late")));
  model_.take_new_rows();
  model_.set_filter_text("Lead 2");
  ASSERT_TRUE(model_.reading());
  pages_.release();
  ASSERT_TRUE(read_ended());
  // Leaves time for a late result of "Lead 1" to turn up before the rows are compared.
  QTest::qWait(50);
  EXPECT_EQ(shown_ids(), ids_in_view("Lead 2"));
  EXPECT_EQ(names().back(), "Lead 2 late");
  EXPECT_EQ(model_.rows_without_filter(), ROWS + 1);

  // A filter few rows pass is complete with its first rows.
  model_.set_filter_text("Lead 2049");
  ASSERT_TRUE(read_ended());
  // Eleven rows match, in arrival order this time, so the shortest number comes first.
  EXPECT_EQ(names(), QStringList({"Lead 2049", "Lead 20490", "Lead 20491", "Lead 20492", "Lead 20493", "Lead 20494",
                                  "Lead 20495", "Lead 20496", "Lead 20497", "Lead 20498", "Lead 20499"}));
}

}  // namespace
}  // namespace ft
