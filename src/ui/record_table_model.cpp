#include "ui/record_table_model.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace ft {

RecordTableModel::RecordTableModel(std::vector<TableColumn> columns, std::vector<int> key_columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)), key_columns_(std::move(key_columns)) {}

int RecordTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : row_count_; }

int RecordTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(columns_.size());
}

QVariant RecordTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  const std::string_view text = cell(index.row(), index.column());
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return QString::fromUtf8(columns_.at(size_t(section)).header);
  return section + 1;
}

Qt::ItemFlags RecordTableModel::flags(const QModelIndex& index) const {
  return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

bool RecordTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  const int row = index.row();
  const bool is_key = std::find(key_columns_.begin(), key_columns_.end(), index.column()) != key_columns_.end();
  if (is_key) unindex_row(key_of_row(row), row);
  Cells cells;
  for (int column = 0; column < int(columns_.size()); ++column) cells.emplace_back(cell(row, column));
  cells[size_t(index.column())] = value.toString().toStdString();
  store_row(row, cells);
  if (is_key) index_row(key_of_row(row), row);
  Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
  return true;
}

RecordTableModel::Cells RecordTableModel::cells_of(const Record& record) const {
  Cells cells;
  cells.reserve(columns_.size());
  for (const auto& column : columns_) cells.push_back(record.text(column.field));
  return cells;
}

void RecordTableModel::add_records_oldest_first(const std::vector<Record>& newest_first) {
  // Records read from one table share their field order: find each column's place once, and
  // fall back to a search by name only for a record laid out differently.
  std::vector<size_t> places(columns_.size(), SIZE_MAX);
  if (!newest_first.empty()) {
    const auto& fields = newest_first.front().fields();
    for (size_t column = 0; column < columns_.size(); ++column) {
      for (size_t place = 0; place < fields.size(); ++place) {
        if (fields[place].name == columns_[column].field) places[column] = place;
      }
    }
  }
  std::vector<Cells> rows;
  rows.reserve(newest_first.size());
  for (auto record = newest_first.rbegin(); record != newest_first.rend(); ++record) {
    const auto& fields = record->fields();
    Cells cells;
    cells.reserve(columns_.size());
    for (size_t column = 0; column < columns_.size(); ++column) {
      const size_t place = places[column];
      const bool in_place = place < fields.size() && fields[place].name == columns_[column].field;
      cells.push_back(in_place ? value_text(fields[place].value) : record->text(columns_[column].field));
    }
    rows.push_back(std::move(cells));
  }
  add_rows(std::move(rows));
}

void RecordTableModel::add_rows(std::vector<Cells> rows) {
  const size_t width = columns_.size();
  std::vector<Cells> appended;
  int first_changed = row_count_;
  int last_changed = -1;
  for (auto& row : rows) {
    row.resize(width);
    const int target = key_columns_.empty() ? -1 : find_row(row);
    if (target < 0) {
      if (!key_columns_.empty()) index_row(key_of(row), row_count_ + int(appended.size()));
      appended.push_back(std::move(row));
    } else if (target >= row_count_) {
      appended[size_t(target - row_count_)] = std::move(row);
    } else {
      store_row(target, row);
      first_changed = std::min(first_changed, target);
      last_changed = std::max(last_changed, target);
    }
  }
  if (last_changed >= 0) {
    Q_EMIT dataChanged(index(first_changed, 0), index(last_changed, int(width) - 1), {Qt::DisplayRole, Qt::EditRole});
  }
  if (appended.empty()) return;
  beginInsertRows({}, row_count_, row_count_ + int(appended.size()) - 1);
  row_texts_.reserve(row_texts_.size() + appended.size());
  cell_ends_.reserve(cell_ends_.size() + appended.size() * width);
  for (const auto& row : appended) append_row(row);
  endInsertRows();
}

int RecordTableModel::find_row(const Cells& cells) const {
  const auto found = rows_by_key_.find(key_of(cells));
  return found == rows_by_key_.end() ? -1 : found->second.front();
}

void RecordTableModel::clear_rows() {
  beginResetModel();
  row_texts_ = {};
  cell_ends_ = {};
  rows_by_key_.clear();
  row_count_ = 0;
  endResetModel();
}

std::string_view RecordTableModel::cell(int row, int column) const {
  const size_t slot = size_t(row) * columns_.size() + size_t(column);
  const std::uint32_t begin = column == 0 ? 0 : cell_ends_.at(slot - 1);
  return std::string_view(row_texts_.at(size_t(row))).substr(begin, cell_ends_.at(slot) - begin);
}

void RecordTableModel::append_row(const Cells& cells) {
  row_texts_.emplace_back();
  cell_ends_.resize(cell_ends_.size() + columns_.size());
  store_row(row_count_++, cells);
}

void RecordTableModel::store_row(int row, const Cells& cells) {
  std::string text;
  size_t length = 0;
  for (const auto& cell : cells) length += cell.size();
  text.reserve(length);
  const size_t first_slot = size_t(row) * columns_.size();
  for (size_t column = 0; column < columns_.size(); ++column) {
    text += cells[column];
    cell_ends_[first_slot + column] = std::uint32_t(text.size());
  }
  row_texts_[size_t(row)] = std::move(text);
}

std::vector<Record> RecordTableModel::records() const {
  std::vector<Record> result;
  result.reserve(size_t(row_count_));
  for (int row = 0; row < row_count_; ++row) {
    Record record;
    for (size_t column = 0; column < columns_.size(); ++column) {
      record.set(columns_[column].field, std::string(cell(row, int(column))));
    }
    result.push_back(std::move(record));
  }
  return result;
}

template <class CellAt>
std::string RecordTableModel::make_key(CellAt cell_at) const {
  // A NUL after each part keeps ("ab", "c") apart from ("a", "bc").
  std::string key;
  for (const int column : key_columns_) {
    key += cell_at(column);
    key += '\0';
  }
  return key;
}

std::string RecordTableModel::key_of(const Cells& cells) const {
  return make_key([&](int column) -> std::string_view { return cells.at(size_t(column)); });
}

std::string RecordTableModel::key_of_row(int row) const {
  return make_key([&](int column) -> std::string_view { return cell(row, column); });
}

void RecordTableModel::index_row(const std::string& key, int row) {
  auto& rows = rows_by_key_[key];
  rows.insert(std::lower_bound(rows.begin(), rows.end(), row), row);
}

void RecordTableModel::unindex_row(const std::string& key, int row) {
  const auto found = rows_by_key_.find(key);
  if (found == rows_by_key_.end()) return;
  auto& rows = found->second;
  rows.erase(std::remove(rows.begin(), rows.end(), row), rows.end());
  if (rows.empty()) rows_by_key_.erase(found);
}

}  // namespace ft
