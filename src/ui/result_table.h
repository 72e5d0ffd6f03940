#pragma once
// A read-only table of stored results that the operator can sort by a header click (ascending,
// descending, then back to the order the rows arrived in), filter, copy from as tab-separated
// rows (Ctrl+C or the context menu, with or without the header line), delete rows from and open
// a row's website or contact page from. While the view is at its bottom, new rows scroll into
// view; an empty table says how to fill it.
#include <QTableView>
#include <vector>

namespace ft {

class Desktop;
class StoredRowsModel;

class ResultTable : public QTableView {
  Q_OBJECT
 public:
  ResultTable(const QString& object_name, StoredRowsModel* rows, Desktop& desktop, QWidget* parent = nullptr);

  StoredRowsModel* rows() const { return rows_; }
  // The selected rows as shown, one line each, cells separated by tabs; the column titles first
  // when asked.
  QString selected_rows_text(bool with_headers = false) const;
  void copy_selected_rows(bool with_headers = false) const;
  // Asks, saying how many, then removes the selected rows from the store.
  void delete_selected_rows();
  // What an empty table says in its middle, such as where to begin.
  void set_empty_hint(const QString& hint);
  // The text drawn in the table now: the hint, "No rows match the filter.", or nothing.
  QString shown_hint() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void add_open_action(QMenu& menu, const QString& text, int row, const QString& column_title);

  std::vector<int> selected_row_numbers() const;

  StoredRowsModel* rows_;
  QString empty_hint_;
  bool following_new_rows_ = false;  // the view was at its bottom when rows arrived
  Desktop& desktop_;
};

}  // namespace ft
