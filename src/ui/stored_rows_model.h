#pragma once
// A result table's rows as the store holds them. The model keeps the ids of the rows in view, in
// the order shown, and the cells of a few pages around what the view last asked for; sorting and
// filtering ask the store for a new list of ids. So opening, scrolling, sorting and filtering
// cost what the screen shows, not what the store holds. Rows that a job could not store are
// shown after the stored ones, held here, so that their status still reaches the operator.
#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/record.h"
#include "store/record_pages.h"

namespace ft {

struct TableColumn {
  const char* header;
  const char* field;
};

class StoredRowsModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int PAGE_ROWS = 128;
  static constexpr std::size_t MAX_CACHED_PAGES = 16;
  static constexpr std::size_t MAX_UNSAVED_ROWS = 1000;

  StoredRowsModel(std::vector<TableColumn> columns, StoredTable table, const RecordPages& pages,
                  QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // Column -1 restores the order the rows arrived in.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  // Shows only rows with a cell containing the text, letters in either case; empty shows all.
  void set_filter_text(const QString& text);
  // Shows the stored rows saved after `id` (0: every stored row); the store fails here loudly.
  void show_rows_after(std::int64_t id);
  std::int64_t shown_after() const { return view_.after_id; }
  // Takes in what has been stored since the rows were last read: a job has saved a row.
  void take_new_rows();
  // A row a job reports: a stored one is read from the store with whatever else is new; one
  // whose status says the store refused it is held here.
  void take_reported_row(const Record& record);
  // A row the job could not store.
  void add_unsaved_row(const Record& record);

  // How many rows the view would show without its filter.
  int rows_without_filter() const { return rows_without_filter_; }
  // The store id of a shown row, 0 for a row that was never stored.
  std::int64_t id_at(int row) const;
  // Removes the shown rows with these numbers from the store and from the view.
  std::size_t delete_rows(const std::vector<int>& rows);
  // The text of a cell; empty when the store cannot be read now.
  std::string_view cell(int row, int column) const;
  // Every row of the view, filter and sort aside, in the order the rows arrived, keyed by the
  // columns' field names.
  std::vector<Record> records() const;
  // The shown rows with these numbers, keyed as records() are.
  std::vector<Record> records_of(const std::vector<int>& rows) const;

 Q_SIGNALS:
  // The store could not be read; the message says why.
  void read_failed(const QString& message) const;
  // The rows shown, or the rows the view would show without its filter, are now more or fewer.
  void counts_changed();

 private:
  struct Page {
    std::vector<std::vector<std::string>> rows;
    std::uint64_t last_used = 0;
  };
  // Reads the ids in view again; the store's error passes on.
  void reload();
  void reload_or_report();
  const std::vector<std::string>* stored_cells(int row) const;
  const Page& page(int number) const;
  std::vector<std::vector<std::string>> visible_unsaved() const;
  void forget_cells();

  std::vector<TableColumn> columns_;
  const RecordPages& pages_;
  RowView view_;
  std::vector<std::int64_t> ids_;  // the stored rows in view, in the order shown
  std::int64_t seen_through_ = 0;  // the highest id the store had given out when last read
  int rows_without_filter_ = 0;
  std::deque<std::vector<std::string>> unsaved_;
  std::vector<std::vector<std::string>> unsaved_shown_;
  mutable std::map<int, Page> pages_cache_;
  mutable std::uint64_t use_clock_ = 0;
};

}  // namespace ft
