/*
 * Keeps a table's rows as packed text and serves them to Qt's views, matching incoming rows to
 * existing ones by their key cells. Records, stored rows and ready cells all go through
 * place_row(), which overwrites the matching row or appends one, and finish() then tells the views
 * once per batch. In between, row_texts_ and cell_ends_ may describe more rows than row_count_;
 * finish(), or a discard after a failed load, brings them level. Replaced texts stay in the arena
 * until compaction copies the live ones out.
 */
#include "ui/record_table_model.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <utility>
#include <variant>

namespace ft {

namespace {

// Replaced rows' texts are dropped once they are the larger part of what is held, and no less
// than this, so that a long session of rescans does not grow without end.
constexpr std::size_t LEAST_REPLACED_BYTES_TO_COMPACT = std::size_t(1) << 20;

// A short row is padded with empty views and surplus cells are ignored. The views point into the
// given cells, which must outlive them.
std::vector<std::string_view> views_of(const RecordTableModel::Cells& cells, std::size_t columns) {
  std::vector<std::string_view> views(columns);
  for (std::size_t column = 0; column < columns && column < cells.size(); ++column) views[column] = cells[column];
  return views;
}

}  // namespace

RecordTableModel::RecordTableModel(std::vector<TableColumn> columns, std::vector<int> key_columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)), key_columns_(std::move(key_columns)) {}

// The table is flat, so a valid parent has no children. Counts announced rows, not those a batch
// is still placing.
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
  row_texts_.reserve(row_texts_.size() + newest_first.size());
  cell_ends_.reserve(cell_ends_.size() + newest_first.size() * columns_.size());
  Batch batch;
  std::vector<std::string_view> cells(columns_.size());
  // The views in cells point into these strings, so they must live until place_row() has copied
  // the row.
  std::vector<std::string> numbers(columns_.size());  // texts of values that are not stored as text
  for (auto record = newest_first.rbegin(); record != newest_first.rend(); ++record) {
    const auto& fields = record->fields();
    for (size_t column = 0; column < columns_.size(); ++column) {
      const size_t place = places[column];
      // A column absent from the first record keeps SIZE_MAX, fails the bounds test and is looked
      // up by name in each record.
      const bool in_place = place < fields.size() && fields[place].name == columns_[column].field;
      const Value* value = in_place ? &fields[place].value : record->find(columns_[column].field);
      if (const auto* stored_text = value ? std::get_if<std::string>(value) : nullptr) {
        cells[column] = *stored_text;
      } else {
        numbers[column] = value ? value_text(*value) : std::string();
        cells[column] = numbers[column];
      }
    }
    place_row(cells, batch);
  }
  finish(batch);
}

std::size_t RecordTableModel::load_stored_rows(const Database& db, StoredTable table) {
  std::vector<std::string_view> fields;
  for (const auto& column : columns_) fields.emplace_back(column.field);
  Batch batch;
  try {
    const std::size_t count =
        db.read_texts_oldest_first(table, fields, [&](CellViews cells) { place_row(cells, batch); });
    finish(batch);
    return count;
  } catch (...) {
    // Rows left past row_count_ would be announced by the next batch's finish(), so they go before
    // the error passes on.
    discard_unannounced_rows();
    throw;
  }
}

void RecordTableModel::add_rows(const std::vector<Cells>& rows) {
  Batch batch;
  for (const auto& row : rows) place_row(views_of(row, columns_.size()), batch);
  finish(batch);
}

int RecordTableModel::find_row(const Cells& cells) const { return find_key(views_of(cells, columns_.size())); }

void RecordTableModel::clear_rows() {
  beginResetModel();
  texts_.clear();
  row_texts_ = {};
  cell_ends_ = {};
  replaced_bytes_ = 0;
  rows_by_key_.clear();
  row_count_ = 0;
  endResetModel();
}

// Ends count from the row's own start: cells "ab", "" and "cde" have ends 2, 2 and 5, so column 2
// begins at 2 and is 3 bytes long. Rows not yet announced can be read too, which key matching
// within a batch relies on.
std::string_view RecordTableModel::cell(int row, int column) const {
  const std::uint32_t* ends = &cell_ends_.at(size_t(row) * columns_.size());
  const std::uint32_t begin = column == 0 ? 0 : ends[column - 1];
  return {row_texts_.at(size_t(row)) + begin, ends[column] - begin};
}

std::size_t RecordTableModel::row_size(int row) const {
  // The last column's end is the row's whole length; for row 2 of three columns that is entry 8.
  return columns_.empty() ? 0 : cell_ends_[(size_t(row) + 1) * columns_.size() - 1];
}

// Stored rows and incoming cells are hashed by the same code, in key column order, so equal keys
// land on equal hashes.
template <class CellAt>
std::size_t RecordTableModel::key_hash(CellAt cell_at) const {
  std::size_t hash = 0;
  for (const int column : key_columns_) {
    hash = hash * 1000003 ^ std::hash<std::string_view>{}(cell_at(column));
  }
  return hash;
}

std::size_t RecordTableModel::key_hash_of_row(int row) const {
  return key_hash([&](int column) { return cell(row, column); });
}

int RecordTableModel::find_key(CellViews cells) const {
  if (key_columns_.empty()) return -1;
  int found = -1;
  // Different keys can share a hash, so the texts are compared as well. The lowest matching row
  // wins whatever order the index yields them in.
  rows_by_key_.for_each_row(key_hash([&](int column) { return cells[size_t(column)]; }), [&](int row) {
    if (found >= 0 && row > found) return;
    const bool same = std::all_of(key_columns_.begin(), key_columns_.end(),
                                  [&](int column) { return cell(row, column) == cells[size_t(column)]; });
    if (same) found = row;
  });
  return found;
}

void RecordTableModel::place_row(CellViews cells, Batch& batch) {
  // Rows placed past row_count_ stay invisible to the views until finish() announces them.
  int target = find_key(cells);
  if (target < 0) {
    target = int(row_texts_.size());
    row_texts_.push_back(nullptr);
    cell_ends_.resize(cell_ends_.size() + columns_.size());
    write_row(target, cells);
    // Indexed at once, so a later row of the same batch with the same key replaces this one
    // instead of adding a duplicate.
    if (!key_columns_.empty()) index_row(target);
    return;
  }
  // A row appended earlier in this batch needs no change notice, since its insertion is still to
  // be announced.
  if (target < row_count_) {
    batch.first_changed = std::min(batch.first_changed, target);
    batch.last_changed = std::max(batch.last_changed, target);
  }
  // Must come before write_row(), which overwrites the ends that row_size() reads. The key texts
  // stay equal, so the index entry remains right.
  replaced_bytes_ += row_size(target);
  write_row(target, cells);
}

void RecordTableModel::write_row(int row, CellViews cells) {
  // Cells may point into this row's present text: the new text goes elsewhere, copied first.
  std::uint32_t* ends = &cell_ends_[size_t(row) * columns_.size()];
  std::size_t size = 0;
  for (const auto& text : cells) size += text.size();
  char* place = texts_.allocate(size);
  std::size_t at = 0;
  for (size_t column = 0; column < columns_.size(); ++column) {
    if (!cells[column].empty()) std::memcpy(place + at, cells[column].data(), cells[column].size());
    at += cells[column].size();
    ends[column] = std::uint32_t(at);
  }
  row_texts_[size_t(row)] = place;
}

void RecordTableModel::finish(const Batch& batch) {
  // Runs before any signal, so views that read cells in response find the texts already in their
  // final place.
  compact_when_mostly_replaced();
  if (batch.last_changed >= 0) {
    // One range spans all changes: if rows 4 and 9 changed, rows 4 to 9 are announced.
    Q_EMIT dataChanged(index(batch.first_changed, 0), index(batch.last_changed, int(columns_.size()) - 1),
                       {Qt::DisplayRole, Qt::EditRole});
  }
  const int placed = int(row_texts_.size());
  if (placed == row_count_) return;
  // With 10 rows shown and 3 placed, rows 10 to 12 are announced. row_count_ grows only between
  // the begin and end calls, as Qt requires.
  beginInsertRows({}, row_count_, placed - 1);
  row_count_ = placed;
  endInsertRows();
}

void RecordTableModel::discard_unannounced_rows() {
  if (!key_columns_.empty()) {
    // Unindexing hashes the rows' cells, so it has to happen before the vectors are cut back.
    for (int row = row_count_; row < int(row_texts_.size()); ++row) unindex_row(row);
  }
  row_texts_.resize(size_t(row_count_));
  cell_ends_.resize(size_t(row_count_) * columns_.size());
}

void RecordTableModel::compact_when_mostly_replaced() {
  // With 5 MiB held, 2 MiB replaced is left alone and 3 MiB triggers the copy.
  if (replaced_bytes_ < LEAST_REPLACED_BYTES_TO_COMPACT || replaced_bytes_ * 2 < texts_.size()) return;
  TextArena live;
  for (size_t row = 0; row < row_texts_.size(); ++row) {
    const std::size_t size = row_size(int(row));
    char* place = live.allocate(size);
    if (size > 0) std::memcpy(place, row_texts_[row], size);
    // Only the row's start moves; its ends are relative to that start and stay valid, as do the
    // index's row numbers.
    row_texts_[row] = place;
  }
  texts_ = std::move(live);
  replaced_bytes_ = 0;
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

void RecordTableModel::index_row(int row) { rows_by_key_.insert(key_hash_of_row(row), row); }

void RecordTableModel::unindex_row(int row) { rows_by_key_.erase(key_hash_of_row(row), row); }

}  // namespace ft
