#include "ui/record_table_model.h"

#include <gtest/gtest.h>

namespace ft {
namespace {

using Cells = RecordTableModel::Cells;

RecordTableModel keyed_model() { return RecordTableModel({{"Company", "name"}, {"Listing", "url"}, {"Status", "status"}}, {0, 1}); }

std::vector<std::string> column(const RecordTableModel& model, int column) {
  std::vector<std::string> texts;
  for (int row = 0; row < model.rowCount(); ++row) texts.emplace_back(model.cell(row, column));
  return texts;
}

TEST(RecordTableModel, WithoutKeyColumnsEveryRowIsAppended) {
  RecordTableModel model({{"Name", "name"}}, {});
  model.add_rows({{"A"}, {"A"}});
  model.add_rows({{"A"}});
  EXPECT_EQ(column(model, 0), (std::vector<std::string>{"A", "A", "A"}));
}

TEST(RecordTableModel, ARowWithAKnownKeyIsUpdatedInPlace) {
  auto model = keyed_model();
  model.add_rows({{"Acme", "u1", "first"}, {"Beta", "u2", "first"}});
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
  model.add_rows({{"ab", "c", ""}, {"a", "bc", ""}});
  EXPECT_EQ(model.rowCount(), 2);
}

TEST(RecordTableModel, CellsAreReadOnlyAndShowTheirWholeTextAsATooltip) {
  auto model = keyed_model();
  model.add_rows({{"Acme", "u1", ""}});
  EXPECT_FALSE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable));
  EXPECT_FALSE(model.setData(model.index(0, 0), QString("Renamed"), Qt::EditRole));
  EXPECT_EQ(model.cell(0, 0), "Acme");
  EXPECT_EQ(model.find_row({"Acme", "u1", ""}), 0);
  EXPECT_EQ(model.data(model.index(0, 1), Qt::ToolTipRole).toString(), "u1");
}

TEST(RecordTableModel, RecordsReadBackTheCellsUnderTheFieldNames) {
  auto model = keyed_model();
  model.add_rows({{"Acme", "u1", "ok"}});
  const auto records = model.records();
  ASSERT_EQ(records.size(), 1u);
  std::vector<std::pair<std::string, std::string>> fields;
  for (const auto& field : records[0].fields()) fields.emplace_back(field.name, value_text(field.value));
  EXPECT_EQ(fields, (std::vector<std::pair<std::string, std::string>>{{"name", "Acme"}, {"url", "u1"}, {"status", "ok"}}));
  EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), "Acme");
  EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Listing");
}

TEST(RecordTableModel, ClearingEmptiesRowsAndIndex) {
  auto model = keyed_model();
  model.add_rows({{"Acme", "u1", ""}});
  model.clear_rows();
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(model.find_row({"Acme", "u1", ""}), -1);
  model.add_rows({{"Acme", "u1", ""}});
  EXPECT_EQ(model.rowCount(), 1);
}

}  // namespace
}  // namespace ft
