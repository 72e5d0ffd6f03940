/*
 * Feeds a RecordTableModel batches of rows and reads them back by cell, key lookup, item role and
 * record. The keyed tests treat two columns together as a row's identity: a known key overwrites
 * its line in place, and a new key is appended. Two tests open a database in a temporary folder to
 * check loading, once with stored rows and once with the file made unreadable. Assertions compare
 * whole columns or row numbers, so row order is part of what is checked.
 */
#include "ui/record_table_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "support/temp_folder.h"

namespace ft {
namespace {

using Cells = RecordTableModel::Cells;

// Each pair is a heading and a field name, and {0, 1} lists the key columns. Status stays outside
// the key, so tests can change column 2 and see which line took the change.
RecordTableModel keyed_model() {
  return RecordTableModel({{"Company", "name"}, {"Listing", "url"}, {"Status", "status"}}, {0, 1});
}

std::vector<std::string> column(const RecordTableModel& model, int column) {
  std::vector<std::string> texts;
  for (int row = 0; row < model.rowCount(); ++row) texts.emplace_back(model.cell(row, column));
  return texts;
}

TEST(RecordTableModel, WithoutKeyColumnsEveryRowIsAppended) {
  RecordTableModel model({{"Name", "name"}}, {});
  // An empty key list turns matching off, so equal rows stay separate both within a batch and
  // across batches.
  model.add_rows({{"A"}, {"A"}});
  model.add_rows({{"A"}});
  EXPECT_EQ(column(model, 0), (std::vector<std::string>{"A", "A", "A"}));
}

TEST(RecordTableModel, ARowWithAKnownKeyIsUpdatedInPlace) {
  auto model = keyed_model();
  model.add_rows({{"Acme", "u1", "first"}, {"Beta", "u2", "first"}});
  // (Acme, u1) is already row 0, so only its status changes. (Acme, u3) shares just the company,
  // which is half a key, so it becomes row 2.
  model.add_rows({{"Acme", "u1", "second"}, {"Acme", "u3", "new"}});
  EXPECT_EQ(column(model, 0), (std::vector<std::string>{"Acme", "Beta", "Acme"}));
  EXPECT_EQ(column(model, 2), (std::vector<std::string>{"second", "first", "new"}));
}

TEST(RecordTableModel, RepeatsInsideOneBatchLandOnTheirFirstLine) {
  auto model = keyed_model();
  model.add_rows({{"Acme", "u1", "one"}, {"Acme", "u1", "two"}, {"Beta", "u2", "three"}});
  EXPECT_EQ(model.rowCount(), 2);
  EXPECT_EQ(column(model, 2), (std::vector<std::string>{"two", "three"}));
}

TEST(RecordTableModel, KeyPartsDoNotRunTogether) {
  auto model = keyed_model();
  // Both keys would read "abc" if their parts were simply joined, so the index has to keep the
  // boundary between them.
  model.add_rows({{"ab", "c", ""}, {"a", "bc", ""}});
  EXPECT_EQ(model.rowCount(), 2);
}

TEST(RecordTableModel, CellsAreReadOnlyAndShowTheirWholeTextAsATooltip) {
  auto model = keyed_model();
  model.add_rows({{"Acme", "u1", ""}});
  EXPECT_FALSE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable));
  EXPECT_FALSE(model.setData(model.index(0, 0), QString("Renamed"), Qt::EditRole));
  EXPECT_EQ(model.cell(0, 0), "Acme");
  // The refused edit must leave the key lookup alone as well as the text, or the row could no
  // longer be found by its key.
  EXPECT_EQ(model.find_row({"Acme", "u1", ""}), 0);
  EXPECT_EQ(model.data(model.index(0, 1), Qt::ToolTipRole).toString(), "u1");
}

TEST(RecordTableModel, RecordsReadBackTheCellsUnderTheFieldNames) {
  auto model = keyed_model();
  model.add_rows({{"Acme", "u1", "ok"}});
  const auto records = model.records();
  ASSERT_EQ(records.size(), 1u);
  std::vector<std::pair<std::string, std::string>> fields;
  // Fields come back in column order under their field names: column 1 is "url" here, while its
  // heading is "Listing".
  for (const auto& field : records[0].fields()) fields.emplace_back(field.name, value_text(field.value));
  EXPECT_EQ(fields,
            (std::vector<std::pair<std::string, std::string>>{{"name", "Acme"}, {"url", "u1"}, {"status", "ok"}}));
  EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), "Acme");
  EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Listing");
}

TEST(RecordTableModel, StoredRowsAreReadOldestFirstAsOneInsertionAndRepeatedKeysShareTheirLine) {
  test::TempFolder folder;
  const Database db(folder / "leads.db");
  auto save = [&](const char* provider, const char* id, const char* name, const char* url, const char* status) {
    DirectoryRow row;
    row.provider = provider;
    row.source_id = id;
    row.name = name;
    row.source_url = url;
    row.status = status;
    db.save_directory_lead(row);
  };
  save("goodfirms", "1", "Acme", "u1", "first");
  save("goodfirms", "2", "Beta", "u2", "second");
  save("sortlist", "7", "Acme", "u1", "third");  // the same company and listing from another provider

  RecordTableModel model({{"Company", "name"}, {"Listing", "source_url"}, {"Status", "status"}}, {0, 1});
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  // The return value counts stored rows read, 3, not table lines. Two of them share a key, so 2
  // lines appear, announced by a single rowsInserted.
  EXPECT_EQ(model.load_stored_rows(db, StoredTable::directory_leads), 3u);
  EXPECT_EQ(inserted.count(), 1);
  EXPECT_EQ(column(model, 0), (std::vector<std::string>{"Acme", "Beta"}));
  // Reading oldest first lets the newest status win: "third" overwrites "first" on row 0.
  EXPECT_EQ(column(model, 2), (std::vector<std::string>{"third", "second"}));
  // The status passed is empty while the stored one is "second", so only the key columns decide
  // the match.
  EXPECT_EQ(model.find_row({"Beta", "u2", ""}), 1);
}

TEST(RecordTableModel, AStoreThatCannotBeReadLeavesTheRowsAsTheyWere) {
  test::TempFolder folder;
  const auto db_path = folder / "leads.db";
  const Database db(db_path);
  RecordTableModel model({{"Website", "website"}}, {0});
  model.add_rows({{"https://shown.example/"}});
  std::filesystem::remove(db_path);
  std::filesystem::create_directory(db_path);  // a folder where the file was
  // The failed load must change neither the text nor the key index, which the next two checks
  // cover.
  EXPECT_THROW(model.load_stored_rows(db, StoredTable::website_scans), DatabaseError);
  EXPECT_EQ(column(model, 0), (std::vector<std::string>{"https://shown.example/"}));
  EXPECT_EQ(model.find_row({"https://shown.example/"}), 0);
}

TEST(RecordTableModel, RowsReplacedManyTimesOverStillReadBackWhole) {
  auto model = keyed_model();
  model.add_rows({{"Acme", "u1", "first"}, {"Beta", "u2", "kept"}});
  // Enough replaced text that what the replaced rows held is let go of along the way.
  for (int round = 0; round < 12; ++round) {
    // Twelve rounds of 300,000 characters replace the same cell, each with its own letter, so a
    // stale round would show. The last letter is 'a' + 11, or 'l'.
    model.add_rows({{"Acme", "u1", std::string(300'000, char('a' + round))}});
  }
  EXPECT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.cell(0, 2), std::string(300'000, char('a' + 11)));
  EXPECT_EQ(model.cell(1, 2), "kept");
  EXPECT_EQ(model.find_row({"Acme", "u1", ""}), 0);
  EXPECT_EQ(model.find_row({"Beta", "u2", ""}), 1);
}

// Row i of a keyed model: "Company i", "ui" and the given status.
Cells numbered_row(int i, std::string status) {
  const std::string number = std::to_string(i);
  return {std::string("Company ").append(number), std::string("u").append(number), std::move(status)};
}

TEST(RecordTableModel, EachOfManyKeyedRowsIsFoundAfterReplacementsInPlace) {
  auto model = keyed_model();
  std::vector<Cells> rows;
  for (int i = 0; i < 5000; ++i) rows.push_back(numbered_row(i, ""));
  model.add_rows(rows);
  std::vector<Cells> replacements;
  // Only even rows are replaced, so the odd ones show that neighbours keep their text and
  // position.
  for (int i = 0; i < 5000; i += 2) replacements.push_back(numbered_row(i, "replaced"));
  model.add_rows(replacements);
  ASSERT_EQ(model.rowCount(), 5000);
  for (int i = 0; i < 5000; ++i) {
    ASSERT_EQ(model.find_row(numbered_row(i, "")), i) << i;
    ASSERT_EQ(model.cell(i, 2), i % 2 == 0 ? "replaced" : "") << i;
  }
  // Row 7 has not been replaced before and row 8 has been once; both must still resolve to their
  // own line.
  model.add_rows({numbered_row(7, "again"), numbered_row(8, "new")});
  EXPECT_EQ(model.rowCount(), 5000);
  EXPECT_EQ(model.cell(7, 2), "again");
  EXPECT_EQ(model.cell(8, 2), "new");
}

TEST(RecordTableModel, ClearingEmptiesRowsAndIndex) {
  auto model = keyed_model();
  model.add_rows({{"Acme", "u1", ""}});
  model.clear_rows();
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(model.find_row({"Acme", "u1", ""}), -1);
  // A key left in the index would make this row look like an update of a line that is gone, so the
  // count of 1 shows the index was emptied too.
  model.add_rows({{"Acme", "u1", ""}});
  EXPECT_EQ(model.rowCount(), 1);
}

}  // namespace
}  // namespace ft
