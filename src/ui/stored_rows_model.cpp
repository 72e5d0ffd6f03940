#include "ui/stored_rows_model.h"

#include <algorithm>
#include <climits>
#include <unordered_set>
#include <utility>

#include <QCoreApplication>
#include <QThreadPool>

#include "store/cell_match.h"
#include "store/database_error.h"
#include "store/row_outcome.h"
#include "ui/outcome_colours.h"

namespace ft {

namespace {

QString text_of(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Every row that reaches a view may be stored again under a new id by a later save of the
// same website, which removes the earlier row: only then can rows vanish behind the view.
bool rows_can_be_replaced(StoredTable table) { return table == StoredTable::website_scans; }

void add_outcome_counts(std::map<std::string, std::size_t>& outcomes,
                        const std::vector<std::pair<std::string, std::size_t>>& counted) {
  for (const auto& [outcome, count] : counted) outcomes[outcome] += count;
}

// Reads of every row that no one waits for, the tables' counts and the rest of a view opened with
// its first rows, are taken one at a time, so that at start-up they leave a core to the window and
// to the operator's sorts and filters.
QThreadPool& unhurried_reads() {
  static QThreadPool pool;
  pool.setMaxThreadCount(1);
  return pool;
}

}  // namespace

StoredRowsModel::StoredRowsModel(std::vector<TableColumn> columns, StoredTable table,
                                 std::shared_ptr<const RecordPages> pages, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)), pages_(std::move(pages)) {
  view_.table = table;
  for (const auto& column : columns_) view_.columns.emplace_back(column.field);
  inbox_->model = this;
}

// A background read that ends after the model finds no one to hand its result to.
StoredRowsModel::~StoredRowsModel() { inbox_->model = nullptr; }

int StoredRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(ids_.size() + unsaved_shown_.size());
}

int StoredRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(columns_.size());
}

QVariant StoredRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // A long text is elided in its cell; the tooltip shows it whole.
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return text_of(cell(index.row(), index.column()));
  if (columns_.at(size_t(index.column())).field != OUTCOME_FIELD) return {};
  if (role == Qt::BackgroundRole) {
    if (const auto colour = outcome_background(cell(index.row(), index.column()))) return *colour;
  } else if (role == Qt::ForegroundRole) {
    return outcome_text_colour();
  }
  return {};
}

QVariant StoredRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return QString::fromUtf8(columns_.at(size_t(section)).header);
  return section + 1;
}

void StoredRowsModel::sort(int column, Qt::SortOrder order) {
  const int sort_column = column >= 0 && column < int(columns_.size()) ? column : -1;
  const bool descending = sort_column >= 0 && order == Qt::DescendingOrder;
  if (sort_column == view_.sort_column && descending == view_.descending) return;
  view_.sort_column = sort_column;
  view_.descending = descending;
  reload_for_change();
}

void StoredRowsModel::set_filter_text(const QString& text) {
  const std::string filter = text.toStdString();
  if (filter == view_.filter) return;
  view_.filter = filter;
  reload_for_change();
}

void StoredRowsModel::show_rows_after(std::int64_t id) {
  view_.after_id = id;
  unsaved_.clear();
  reload();
}

StoredRowsModel::ViewRead StoredRowsModel::read_ids(const RecordPages& pages, const RowView& view,
                                                    std::optional<std::size_t> first) {
  ViewRead read;
  read.latest = pages.latest_id(view.table);
  read.ids = first ? pages.first_ids_in_view(view, *first) : pages.ids_in_view(view);
  return read;
}

void StoredRowsModel::count_view(const RecordPages& pages, const RowView& view, ViewRead& read, bool count_outcomes,
                                 std::optional<std::int64_t> counted_through) {
  RowView unfiltered = view;
  unfiltered.filter.clear();
  // A new sort or filter leaves the rows without the filter as they were: only the rows stored
  // since they were counted are counted, unless a row may have been replaced meanwhile.
  if (counted_through && (read.latest <= *counted_through || !rows_can_be_replaced(view.table))) {
    read.counts_added = true;
    unfiltered.after_id = std::max(view.after_id, *counted_through);
    read.total = read.latest <= *counted_through ? 0 : pages.count_in_view_through(unfiltered, read.latest);
    if (read.latest > *counted_through) {
      add_outcome_counts(read.outcomes, pages.outcome_counts(unfiltered, 0, read.latest));
    }
    return;
  }
  read.total = view.filter.empty() ? read.ids.size() : pages.count_in_view_through(unfiltered, INT64_MAX);
  if (count_outcomes) add_outcome_counts(read.outcomes, pages.outcome_counts(unfiltered, 0, read.latest));
}

void StoredRowsModel::reload() {
  ++inbox_->latest_request;  // a read still under way is out of date
  reading_ = false;
  rows_arrived_while_reading_ = false;
  // The first rows tell whether the view is small. A sorted view's first rows cost the store its
  // whole sort, so it is read whole at once.
  const bool in_arrival_order = view_.sort_column < 0;
  ViewRead read =
      in_arrival_order ? read_ids(*pages_, view_, std::size_t(ROWS_READ_AT_ONCE) + 1) : read_ids(*pages_, view_);
  if (in_arrival_order && read.ids.size() > std::size_t(ROWS_READ_AT_ONCE)) {
    // Counted once the rest is in; meanwhile at least the rows shown.
    rows_without_filter_ = std::max(rows_without_filter_, int(read.ids.size() + unsaved_.size()));
    counts_unread_ = true;
    show_first_rows(std::move(read.ids));
    read_in_background(unhurried_reads(), false, std::nullopt, false);
    return;
  }
  count_view(*pages_, view_, read, false);
  const bool small = read.total <= std::size_t(ROWS_READ_AT_ONCE);
  if (small) {
    RowView unfiltered = view_;
    unfiltered.filter.clear();
    add_outcome_counts(read.outcomes, pages_->outcome_counts(unfiltered, 0, read.latest));
  }
  show_read(std::move(read));
  if (!small) count_outcomes_in_background();
}

void StoredRowsModel::read_in_background(QThreadPool& pool, bool count_outcomes,
                                         std::optional<std::int64_t> counted_through, bool first_rows_first) {
  const std::uint64_t request = ++inbox_->latest_request;
  reading_ = true;
  // The read holds the store and the inbox, never the model, which may be gone when it ends.
  pool.start(
      [pages = pages_, view = view_, inbox = inbox_, request, count_outcomes, counted_through, first_rows_first] {
        const auto hand_in = [&](ViewRead read, bool complete) {
          QMetaObject::invokeMethod(
              QCoreApplication::instance(),
              [inbox, request, complete, count_outcomes, read = std::move(read)]() mutable {
                StoredRowsModel* model = inbox->model;
                // Only the latest change counts; an earlier one that ends later is dropped.
                if (!model || request != inbox->latest_request) return;
                model->take_read(std::move(read), complete, !count_outcomes);
              },
              Qt::QueuedConnection);
        };
        try {
          std::optional<ViewRead> read;
          if (first_rows_first) {
            read = read_ids(*pages, view, FIRST_ROWS);
            // Fewer than asked for are all there are.
            if (read->ids.size() == FIRST_ROWS) {
              hand_in(std::move(*read), false);
              read.reset();
            }
          }
          if (request != inbox->latest_request) return;
          if (!read) read = read_ids(*pages, view);
          count_view(*pages, view, *read, count_outcomes, counted_through);
          hand_in(std::move(*read), true);
        } catch (const DatabaseError& error) {
          ViewRead failed;
          failed.error = QString::fromUtf8(error.what());
          hand_in(std::move(failed), true);
        }
      });
}

void StoredRowsModel::take_read(ViewRead read, bool complete, bool count_outcomes_after) {
  if (complete) reading_ = false;
  if (!read.error.isEmpty()) {
    Q_EMIT read_failed(read.error);
    return;
  }
  if (!complete) {
    show_first_rows(std::move(read.ids));
    return;
  }
  show_read(std::move(read));
  if (count_outcomes_after) count_outcomes_in_background();
  if (std::exchange(rows_arrived_while_reading_, false)) take_new_rows();
}

void StoredRowsModel::count_outcomes_in_background() {
  const std::uint64_t request = ++inbox_->latest_count;
  RowView unfiltered = view_;
  unfiltered.filter.clear();
  unhurried_reads().start([pages = pages_, unfiltered, inbox = inbox_, request, through = seen_through_] {
    std::map<std::string, std::size_t> outcomes;
    try {
      add_outcome_counts(outcomes, pages->outcome_counts(unfiltered, 0, through));
    } catch (const DatabaseError&) {
      return;  // the counts stay as they were; the next read counts again
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [inbox, request, through, outcomes = std::move(outcomes)]() mutable {
          StoredRowsModel* model = inbox->model;
          if (!model || request != inbox->latest_count) return;
          try {
            // Rows taken in while the count ran are counted on top.
            RowView view = model->view_;
            view.filter.clear();
            add_outcome_counts(outcomes, model->pages_->outcome_counts(view, through, model->seen_through_));
          } catch (const DatabaseError&) {
            return;
          }
          model->outcomes_ = std::move(outcomes);
          Q_EMIT model->counts_changed();
        },
        Qt::QueuedConnection);
  });
}

void StoredRowsModel::show_first_rows(std::vector<std::int64_t> ids) {
  beginResetModel();
  forget_cells();
  ids_ = std::move(ids);
  first_rows_only_ = true;
  unsaved_shown_ = visible_unsaved();
  endResetModel();
  Q_EMIT counts_changed();
}

void StoredRowsModel::show_read(ViewRead read) {
  // Rows added after the first ones keep the operator's place and selection among them.
  const bool extends =
      first_rows_only_ && read.ids.size() >= ids_.size() && std::equal(ids_.begin(), ids_.end(), read.ids.begin());
  first_rows_only_ = false;
  counts_unread_ = false;
  seen_through_ = std::max(read.latest, read.ids.empty() ? 0 : *std::max_element(read.ids.begin(), read.ids.end()));
  if (extends) {
    // The last page read may end short of a page.
    forget_cells();
    if (read.ids.size() > ids_.size()) {
      beginInsertRows({}, int(ids_.size()), int(read.ids.size()) - 1);
      ids_ = std::move(read.ids);
      endInsertRows();
    }
  } else {
    beginResetModel();
    forget_cells();
    ids_ = std::move(read.ids);
    unsaved_shown_ = visible_unsaved();
    endResetModel();
  }
  if (read.counts_added) {
    rows_without_filter_ += int(read.total);
    for (const auto& [outcome, count] : read.outcomes) outcomes_[outcome] += count;
  } else {
    rows_without_filter_ = int(read.total + unsaved_.size());
    outcomes_ = std::move(read.outcomes);
  }
  Q_EMIT counts_changed();
}

void StoredRowsModel::reload_for_change() {
  if (rows_without_filter_ <= ROWS_READ_AT_ONCE) {
    reload_or_report();
    return;
  }
  read_in_background(*QThreadPool::globalInstance(), true, counts_unread_ ? std::nullopt : std::optional(seen_through_),
                     view_.sort_column < 0);
}

void StoredRowsModel::reload_or_report() {
  // A store that fails now keeps the rows shown as they were; the operator is told why.
  try {
    reload();
  } catch (const DatabaseError& error) {
    Q_EMIT read_failed(QString::fromUtf8(error.what()));
  }
}

void StoredRowsModel::take_new_rows() {
  if (reading_) {
    // The read under way may have missed the row; it takes in what came once it ends.
    rows_arrived_while_reading_ = true;
    return;
  }
  if (first_rows_only_) {
    // The rest of the view could not be read: it is read again, new rows and all.
    reload_or_report();
    return;
  }
  try {
    RowView unfiltered = view_;
    unfiltered.filter.clear();
    // Rows replaced since the view was read are missed from the count of its rows without the
    // filter, which the store counts by id alone, without reading a cell.
    const auto stored_without_filter = std::size_t(rows_without_filter_) - unsaved_.size();
    if (view_.sort_column >= 0 || (rows_can_be_replaced(view_.table) &&
                                   pages_->count_in_view_through(unfiltered, seen_through_) != stored_without_filter)) {
      // A new row's place in a sorted view, or the place of rows that were replaced, is the
      // store's to say.
      reload_for_change();
      return;
    }
    const auto fresh = pages_->ids_in_view_after(view_, seen_through_);
    // A row updated in place may have changed its outcome: a small view counts again, a large
    // one counts only the new rows until it is next read whole.
    if (rows_without_filter_ <= ROWS_READ_AT_ONCE) {
      outcomes_.clear();
      add_outcome_counts(outcomes_, pages_->outcome_counts(unfiltered, 0, INT64_MAX));
    } else {
      add_outcome_counts(outcomes_, pages_->outcome_counts(unfiltered, seen_through_, INT64_MAX));
    }
    const int fresh_total =
        view_.filter.empty() ? int(fresh.size()) : int(pages_->ids_in_view_after(unfiltered, seen_through_).size());
    // A row updated in place keeps its id, and a page read before holds fewer rows: the cells
    // held may be old.
    forget_cells();
    const int known = int(ids_.size());
    rows_without_filter_ += fresh_total;
    if (!fresh.empty()) {
      seen_through_ = std::max(seen_through_, fresh.back());
      // Stored rows come before the unsaved ones.
      beginInsertRows({}, known, known + int(fresh.size()) - 1);
      ids_.insert(ids_.end(), fresh.begin(), fresh.end());
      endInsertRows();
    }
    if (known > 0) Q_EMIT dataChanged(index(0, 0), index(known - 1, int(columns_.size()) - 1));
    Q_EMIT counts_changed();
  } catch (const DatabaseError& error) {
    Q_EMIT read_failed(QString::fromUtf8(error.what()));
  }
}

void StoredRowsModel::take_reported_row(const Record& record) {
  // The status the jobs give a row that the store refused.
  static constexpr std::string_view UNSAVED_STATUS_LEAD_IN = "Could not save result: ";
  if (record.text("status").starts_with(UNSAVED_STATUS_LEAD_IN)) {
    add_unsaved_row(record);
  } else {
    if (run_started_) {
      ++run_outcomes_[std::string(reported_outcome(view_.table, record))];
      Q_EMIT counts_changed();
    }
    take_new_rows();
  }
}

void StoredRowsModel::add_unsaved_row(const Record& record) {
  std::vector<std::string> cells;
  for (const auto& column : columns_) {
    cells.push_back(column.field == OUTCOME_FIELD ? std::string(outcome_text::NOT_SAVED) : record.text(column.field));
  }
  if (run_started_) ++run_unsaved_;
  if (unsaved_.size() == MAX_UNSAVED_ROWS) {
    unsaved_.pop_front();
    // Rare enough: the oldest unsaved row goes, and the view is laid out again.
    unsaved_.push_back(std::move(cells));
    beginResetModel();
    unsaved_shown_ = visible_unsaved();
    endResetModel();
    Q_EMIT counts_changed();
    return;
  }
  unsaved_.push_back(cells);
  ++rows_without_filter_;
  const CellFilter filter(view_.filter);
  const bool shown =
      filter.empty() || std::any_of(cells.begin(), cells.end(), [&](const auto& cell) { return filter.matches(cell); });
  if (shown) {
    const int row = rowCount();
    beginInsertRows({}, row, row);
    unsaved_shown_.push_back(std::move(cells));
    endInsertRows();
  }
  Q_EMIT counts_changed();
}

std::vector<std::vector<std::string>> StoredRowsModel::visible_unsaved() const {
  const CellFilter filter(view_.filter);
  std::vector<std::vector<std::string>> shown;
  for (const auto& cells : unsaved_) {
    if (filter.empty() ||
        std::any_of(cells.begin(), cells.end(), [&](const auto& cell) { return filter.matches(cell); })) {
      shown.push_back(cells);
    }
  }
  return shown;
}

std::vector<std::pair<std::string_view, std::size_t>> StoredRowsModel::ordered_counts(
    const std::map<std::string, std::size_t>& stored_counts, std::size_t unsaved) const {
  std::vector<std::pair<std::string_view, std::size_t>> counts;
  for (const std::string_view outcome : table_outcomes(view_.table)) {
    const auto stored = stored_counts.find(std::string(outcome));
    const std::size_t count =
        (stored == stored_counts.end() ? 0 : stored->second) + (outcome == outcome_text::NOT_SAVED ? unsaved : 0);
    if (count > 0) counts.emplace_back(outcome, count);
  }
  return counts;
}

std::vector<std::pair<std::string_view, std::size_t>> StoredRowsModel::outcome_counts() const {
  return ordered_counts(outcomes_, unsaved_.size());
}

void StoredRowsModel::start_run() {
  run_started_ = true;
  run_outcomes_.clear();
  run_unsaved_ = 0;
  Q_EMIT counts_changed();
}

std::optional<std::vector<std::pair<std::string_view, std::size_t>>> StoredRowsModel::run_outcome_counts() const {
  if (!run_started_) return std::nullopt;
  return ordered_counts(run_outcomes_, run_unsaved_);
}

std::int64_t StoredRowsModel::id_at(int row) const {
  return row >= 0 && row < int(ids_.size()) ? ids_[size_t(row)] : 0;
}

std::size_t StoredRowsModel::delete_rows(const std::vector<int>& rows) {
  std::vector<std::int64_t> ids;
  std::unordered_set<int> unsaved_rows;
  for (const int row : rows) {
    if (const std::int64_t id = id_at(row)) {
      ids.push_back(id);
    } else if (row >= int(ids_.size()) && row < rowCount()) {
      unsaved_rows.insert(row - int(ids_.size()));
    }
  }
  // Fails loudly: the operator asked for a change to the store and must learn it did not happen.
  const std::size_t deleted = ids.empty() ? 0 : pages_->delete_rows(view_.table, ids);
  if (!unsaved_rows.empty()) {
    std::deque<std::vector<std::string>> kept;
    for (const auto& cells : unsaved_) {
      const auto shown = std::find(unsaved_shown_.begin(), unsaved_shown_.end(), cells);
      const bool chosen = shown != unsaved_shown_.end() && unsaved_rows.count(int(shown - unsaved_shown_.begin()));
      if (!chosen) kept.push_back(cells);
    }
    unsaved_ = std::move(kept);
  }
  reload_or_report();
  return deleted + unsaved_rows.size();
}

const StoredRowsModel::Page& StoredRowsModel::page(int number) const {
  auto found = pages_cache_.find(number);
  if (found == pages_cache_.end()) {
    if (pages_cache_.size() >= MAX_CACHED_PAGES) {
      const auto oldest = std::min_element(pages_cache_.begin(), pages_cache_.end(), [](const auto& a, const auto& b) {
        return a.second.last_used < b.second.last_used;
      });
      pages_cache_.erase(oldest);
    }
    const std::size_t first = size_t(number) * PAGE_ROWS;
    const std::size_t count = std::min<std::size_t>(PAGE_ROWS, ids_.size() - first);
    const std::span<const std::int64_t> ids(ids_.data() + first, count);
    Page fresh;
    fresh.rows.resize(count);
    try {
      auto stored = pages_->rows_with_ids(view_, ids);
      // A row removed since the ids were read shows empty until the view is read again.
      std::size_t at = 0;
      for (auto& row : stored) {
        while (at < count && ids[at] != row.id) ++at;
        if (at < count) fresh.rows[at++] = std::move(row.cells);
      }
    } catch (const DatabaseError& error) {
      // The page shows empty cells until the rows are next read.
      Q_EMIT read_failed(QString::fromUtf8(error.what()));
    }
    found = pages_cache_.emplace(number, std::move(fresh)).first;
  }
  found->second.last_used = ++use_clock_;
  return found->second;
}

const std::vector<std::string>* StoredRowsModel::stored_cells(int row) const {
  if (row < 0 || row >= int(ids_.size())) return nullptr;
  const Page& cells = page(row / PAGE_ROWS);
  const auto at = size_t(row % PAGE_ROWS);
  return at < cells.rows.size() ? &cells.rows[at] : nullptr;
}

std::string_view StoredRowsModel::cell(int row, int column) const {
  const std::vector<std::string>* cells = nullptr;
  if (row >= int(ids_.size())) {
    const auto unsaved = size_t(row) - ids_.size();
    if (unsaved < unsaved_shown_.size()) cells = &unsaved_shown_[unsaved];
  } else {
    cells = stored_cells(row);
  }
  return cells && size_t(column) < cells->size() ? std::string_view((*cells)[size_t(column)]) : std::string_view();
}

void StoredRowsModel::forget_cells() { pages_cache_.clear(); }

std::vector<std::string> StoredRowsModel::exported_fields() const {
  std::vector<std::string> fields;
  for (const auto& column : columns_) {
    if (column.field != OUTCOME_FIELD) fields.emplace_back(column.field);
  }
  return fields;
}

NextRow StoredRowsModel::shown_rows() const {
  struct Reading {
    std::shared_ptr<const RecordPages> pages;
    RowView view;
    std::vector<std::int64_t> ids;
    std::vector<std::vector<std::string>> unsaved;
    std::vector<std::size_t> exported_columns;
    bool all_ids_unread = false;  // only the first rows are shown yet
    std::size_t next_id = 0;
    std::size_t next_unsaved = 0;
    std::deque<std::vector<std::string>> page;
  };
  auto reading = std::make_shared<Reading>(Reading{pages_,
                                                   view_,
                                                   first_rows_only_ ? std::vector<std::int64_t>() : ids_,
                                                   unsaved_shown_,
                                                   {},
                                                   first_rows_only_,
                                                   0,
                                                   0,
                                                   {}});
  for (std::size_t column = 0; column < columns_.size(); ++column) {
    if (columns_[column].field != OUTCOME_FIELD) reading->exported_columns.push_back(column);
  }
  return [reading](std::vector<Value>& row) {
    Reading& at = *reading;
    if (std::exchange(at.all_ids_unread, false)) at.ids = at.pages->ids_in_view(at.view);
    while (at.page.empty() && at.next_id < at.ids.size()) {
      const std::size_t count = std::min<std::size_t>(PAGE_ROWS, at.ids.size() - at.next_id);
      for (auto& stored : at.pages->rows_with_ids(at.view, std::span(at.ids).subspan(at.next_id, count))) {
        at.page.push_back(std::move(stored.cells));
      }
      at.next_id += count;
    }
    const std::vector<std::string>* cells = nullptr;
    if (!at.page.empty()) {
      cells = &at.page.front();
    } else if (at.next_unsaved < at.unsaved.size()) {
      cells = &at.unsaved[at.next_unsaved++];
    } else {
      return false;
    }
    row.clear();
    for (const std::size_t column : at.exported_columns) row.emplace_back((*cells)[column]);
    if (!at.page.empty()) at.page.pop_front();
    return true;
  };
}

std::vector<Record> StoredRowsModel::records() const {
  const RowView arrival{view_.table, view_.columns, "", -1, false, view_.after_id};
  // The outcome is read from the other fields; an export holds the stored fields only.
  const auto as_record = [this](const std::vector<std::string>& cells) {
    Record record;
    for (size_t column = 0; column < columns_.size(); ++column) {
      if (columns_[column].field != OUTCOME_FIELD) record.set(columns_[column].field, cells[column]);
    }
    return record;
  };
  std::vector<Record> result;
  for (const auto& row : pages_->rows_with_ids(arrival, pages_->ids_in_view(arrival))) {
    result.push_back(as_record(row.cells));
  }
  for (const auto& cells : unsaved_) result.push_back(as_record(cells));
  return result;
}

}  // namespace ft
