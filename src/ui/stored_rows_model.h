#pragma once
// A result table's rows as the store holds them. The model keeps the ids of the rows in view, in
// the order shown, and the cells of a few pages around what the view last asked for; sorting and
// filtering ask the store for a new list of ids. So opening, scrolling, sorting and filtering
// cost what the screen shows, not what the store holds. Rows that a job could not store are
// shown after the stored ones, held here, so that their status still reaches the operator.
#include <QAbstractTableModel>
#include <QString>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/record.h"
#include "files/table.h"
#include "store/record_pages.h"

class QThreadPool;

namespace ft {

struct TableColumn {
  const char* header;
  const char* field;
};

// The short outcome that leads each result table: read by the store from the row's fields.
inline constexpr TableColumn OUTCOME_COLUMN{"Outcome", "outcome"};

class StoredRowsModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int PAGE_ROWS = 128;
  static constexpr std::size_t MAX_CACHED_PAGES = 16;
  static constexpr std::size_t MAX_UNSAVED_ROWS = 1000;
  // A view of more rows than this is sorted and filtered in the background, so that the window
  // keeps answering meanwhile; the rows shown stay until the new order is in.
  static constexpr int ROWS_READ_AT_ONCE = 20000;
  // A large view in the order the rows arrived shows its first rows as soon as the store has them,
  // a few screens, and the rest once they are read.
  static constexpr std::size_t FIRST_ROWS = 256;

  StoredRowsModel(std::vector<TableColumn> columns, StoredTable table, std::shared_ptr<const RecordPages> pages,
                  QObject* parent = nullptr);
  ~StoredRowsModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // Column -1 restores the order the rows arrived in.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  // True while a sort or filter, or the rest of a view after its first rows, is being read in the
  // background.
  bool reading() const { return reading_; }

  // Shows only rows with a cell containing the text, letters in either case; empty shows all.
  void set_filter_text(const QString& text);
  // Shows the stored rows saved after `id` (0: every stored row); the store fails here loudly.
  void show_rows_after(std::int64_t id);
  // Takes in what has been stored since the rows were last read: a job has saved a row.
  void take_new_rows();
  // A row a job reports: a stored one is read from the store with whatever else is new; one
  // whose status says the store refused it is held here. Either counts for the run.
  void take_reported_row(const Record& record);
  // A row the job could not store.
  void add_unsaved_row(const Record& record);

  // From now on the rows a job reports, stored or refused, count as this run's, apart from the
  // view's counts.
  void start_run();
  // The outcomes of this run's rows, in the order the table lists its outcomes; none before a run
  // starts.
  std::optional<std::vector<std::pair<std::string_view, std::size_t>>> run_outcome_counts() const;

  // How many rows the view would show without its filter.
  int rows_without_filter() const { return rows_without_filter_; }
  // Of those, how many have each outcome, in the order the table lists its outcomes; outcomes no
  // row has are left out.
  std::vector<std::pair<std::string_view, std::size_t>> outcome_counts() const;
  // The store id of a shown row, 0 for a row that was never stored.
  std::int64_t id_at(int row) const;
  // Removes the shown rows with these numbers from the store and from the view.
  std::size_t delete_rows(const std::vector<int>& rows);
  // The text of a cell; empty when the store cannot be read now.
  std::string_view cell(int row, int column) const;
  // The field names of the stored fields shown, the outcome aside: the columns of an export.
  std::vector<std::string> exported_fields() const;
  // The rows shown, in the order shown, with those fields, read from the store a page at a time
  // as asked; rows removed since they were shown are left out.
  NextRow shown_rows() const;
  // Every row of the view, filter and sort aside, in the order the rows arrived, keyed by the
  // columns' field names.
  std::vector<Record> records() const;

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
  // The ids of a view as read, on any thread.
  struct ViewRead {
    std::int64_t latest = 0;
    std::vector<std::int64_t> ids;
    std::size_t total = 0;                        // rows in view without the filter
    std::map<std::string, std::size_t> outcomes;  // of those, by outcome
    bool counts_added = false;                    // the counts are of rows stored since last counted
    QString error;                                // when the store failed
  };
  // All the ids in view, or only the first ones.
  static ViewRead read_ids(const RecordPages& pages, const RowView& view,
                           std::optional<std::size_t> first = std::nullopt);
  // With `counted_through`, the counts are kept as they are and only rows stored after it counted.
  static void count_view(const RecordPages& pages, const RowView& view, ViewRead& read, bool count_outcomes,
                         std::optional<std::int64_t> counted_through = std::nullopt);
  // A large view's outcomes are counted in the background once its rows are shown.
  void count_outcomes_in_background();
  // Reads the ids in view again; the store's error passes on.
  void reload();
  // Reads the ids in view on another thread, the first rows first if asked; outcomes not counted
  // with them are counted once they are shown.
  void read_in_background(QThreadPool& pool, bool count_outcomes, std::optional<std::int64_t> counted_through,
                          bool first_rows_first);
  // A background read's result: the first rows of the view, or all of it.
  void take_read(ViewRead read, bool complete, bool count_outcomes_after);
  // Shows the first rows of the view, the counts as they were, until the rest is read.
  void show_first_rows(std::vector<std::int64_t> ids);
  // Shows the whole view; when it begins with the first rows shown, the rest is added after them.
  void show_read(ViewRead read);
  // A change of sort or filter: at once for a small view, in the background for a large one.
  void reload_for_change();
  void reload_or_report();
  const std::vector<std::string>* stored_cells(int row) const;
  const Page& page(int number) const;
  std::vector<std::vector<std::string>> visible_unsaved() const;
  void forget_cells();
  std::vector<std::pair<std::string_view, std::size_t>> ordered_counts(const std::map<std::string, std::size_t>& stored,
                                                                       std::size_t unsaved) const;

  std::vector<TableColumn> columns_;
  std::shared_ptr<const RecordPages> pages_;
  // Where a background read hands in its result; the model leaves it when it goes.
  struct Inbox {
    StoredRowsModel* model = nullptr;
    // Also read by the background read, which gives up once a later one is asked for.
    std::atomic<std::uint64_t> latest_request = 0;
    std::uint64_t latest_count = 0;
  };
  std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
  bool reading_ = false;
  bool rows_arrived_while_reading_ = false;
  RowView view_;
  std::vector<std::int64_t> ids_;  // the stored rows in view, in the order shown
  bool first_rows_only_ = false;   // ids_ holds the view's first rows; the rest is being read
  bool counts_unread_ = false;     // the counts are not yet of the view shown: opened with its first rows
  std::int64_t seen_through_ = 0;  // the highest id the store had given out when last read
  int rows_without_filter_ = 0;
  std::map<std::string, std::size_t> outcomes_;  // of the stored rows in view without the filter
  bool run_started_ = false;
  std::map<std::string, std::size_t> run_outcomes_;  // of the stored rows reported since
  std::size_t run_unsaved_ = 0;
  std::deque<std::vector<std::string>> unsaved_;
  std::vector<std::vector<std::string>> unsaved_shown_;
  mutable std::map<int, Page> pages_cache_;
  mutable std::uint64_t use_clock_ = 0;
};

}  // namespace ft
