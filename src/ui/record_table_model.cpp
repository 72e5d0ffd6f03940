#include "ui/record_table_model.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>
#include <variant>

namespace ft {

RecordTableModel::RecordTableModel(std::vector<TableColumn> columns, std::vector<int> key_columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)), key_columns_(std::move(key_columns)) {}

int RecordTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : row_count_; }

int RecordTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(columns_.size());
}

QVariant RecordTableModel::data(const QModelIndex& index, int role) const {
  // A long text is elided in its cell; the tooltip shows it whole.
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole)) return {};
  const std::string_view text = cell(index.row(), index.column());
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return QString::fromUtf8(columns_.at(size_t(section)).header);
  return section + 1;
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
  if (!key_columns_.empty()) rows_by_key_.reserve(rows_by_key_.size() + newest_first.size());
  row_texts_.reserve(row_texts_.size() + newest_first.size());
  cell_ends_.reserve(cell_ends_.size() + newest_first.size() * columns_.size());
  Batch batch;
  std::vector<std::uint32_t> ends(columns_.size());
  for (auto record = newest_first.rbegin(); record != newest_first.rend(); ++record) {
    const auto& fields = record->fields();
    std::string text;
    for (size_t column = 0; column < columns_.size(); ++column) {
      const size_t place = places[column];
      const bool in_place = place < fields.size() && fields[place].name == columns_[column].field;
      const Value* value = in_place ? &fields[place].value : record->find(columns_[column].field);
      if (const auto* stored_text = value ? std::get_if<std::string>(value) : nullptr) {
        text += *stored_text;
      } else if (value) {
        text += value_text(*value);
      }
      ends[column] = std::uint32_t(text.size());
    }
    place_row(std::move(text), ends, batch);
  }
  finish(batch);
}

void RecordTableModel::add_rows(const std::vector<Cells>& rows) {
  Batch batch;
  std::vector<std::uint32_t> ends(columns_.size());
  for (const auto& row : rows) place_row(pack(row, ends), ends, batch);
  finish(batch);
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
  return cut(row_texts_.at(size_t(row)), &cell_ends_.at(size_t(row) * columns_.size()), column);
}

std::string_view RecordTableModel::cut(std::string_view text, const std::uint32_t* ends, int column) {
  const std::uint32_t begin = column == 0 ? 0 : ends[column - 1];
  return text.substr(begin, ends[column] - begin);
}

std::string RecordTableModel::pack(const Cells& cells, std::vector<std::uint32_t>& ends) const {
  std::string text;
  for (size_t column = 0; column < columns_.size(); ++column) {
    if (column < cells.size()) text += cells[column];
    ends[column] = std::uint32_t(text.size());
  }
  return text;
}

void RecordTableModel::place_row(std::string text, const std::vector<std::uint32_t>& ends, Batch& batch) {
  // Rows placed past row_count_ stay invisible to the views until finish() announces them.
  int target = -1;
  std::string key;
  if (!key_columns_.empty()) {
    key = make_key([&](int column) { return cut(text, ends.data(), column); });
    const auto found = rows_by_key_.find(key);
    if (found != rows_by_key_.end()) target = found->second.front();
  }
  if (target < 0) {
    target = int(row_texts_.size());
    row_texts_.emplace_back();
    cell_ends_.resize(cell_ends_.size() + columns_.size());
    if (!key_columns_.empty()) index_row(key, target);
  } else if (target < row_count_) {
    batch.first_changed = std::min(batch.first_changed, target);
    batch.last_changed = std::max(batch.last_changed, target);
  }
  write_row(target, std::move(text), ends);
}

void RecordTableModel::write_row(int row, std::string text, const std::vector<std::uint32_t>& ends) {
  row_texts_[size_t(row)] = std::move(text);
  std::copy(ends.begin(), ends.end(), cell_ends_.begin() + std::ptrdiff_t(size_t(row) * columns_.size()));
}

void RecordTableModel::finish(const Batch& batch) {
  if (batch.last_changed >= 0) {
    Q_EMIT dataChanged(index(batch.first_changed, 0), index(batch.last_changed, int(columns_.size()) - 1),
                       {Qt::DisplayRole, Qt::EditRole});
  }
  const int placed = int(row_texts_.size());
  if (placed == row_count_) return;
  beginInsertRows({}, row_count_, placed - 1);
  row_count_ = placed;
  endInsertRows();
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

void RecordTableModel::index_row(const std::string& key, int row) {
  auto& rows = rows_by_key_[key];
  rows.insert(std::lower_bound(rows.begin(), rows.end(), row), row);
}

}  // namespace ft
