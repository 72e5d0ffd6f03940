#pragma once
// A read-only table of results that the operator can sort by a header click (ascending,
// descending, then back to the order the rows arrived in), filter, copy from as tab-separated
// rows (Ctrl+C or the context menu) and open a row's website or contact page from.
#include <QTableView>

namespace ft {

class Desktop;
class RecordTableModel;
class RecordTableProxy;

class ResultTable : public QTableView {
  Q_OBJECT
 public:
  ResultTable(const QString& object_name, RecordTableModel* rows, Desktop& desktop, QWidget* parent = nullptr);

  RecordTableProxy* proxy() const { return proxy_; }
  // The selected rows as shown, one line each, cells separated by tabs.
  QString selected_rows_text() const;
  void copy_selected_rows() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void add_open_action(QMenu& menu, const QString& text, int row, const QString& column_title);

  RecordTableProxy* proxy_;
  Desktop& desktop_;
};

}  // namespace ft
