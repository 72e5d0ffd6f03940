#include "ui/result_table.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QUrl>
#include <algorithm>

#include "files/spreadsheet_formula.h"
#include "ui/column_sizer.h"
#include "ui/desktop.h"
#include "ui/record_table_model.h"
#include "ui/record_table_proxy.h"

namespace ft {

namespace {

// A tab or line break inside a cell would shift the columns of a pasted row, and a cell that
// starts like a formula would be run by the spreadsheet it is pasted into, as in a CSV export.
QString pasted_cell(QString text) {
  for (QChar& c : text) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  if (reads_as_formula(text.toStdString())) text.prepend('\'');
  return text;
}

int column_titled(const QAbstractItemModel& model, const QString& title) {
  for (int column = 0; column < model.columnCount(); ++column) {
    if (model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() == title) return column;
  }
  return -1;
}

// Addresses come from web pages: only a web address goes to the browser, never a file, a script
// or another program's scheme.
QUrl web_address(const QString& text) {
  const QUrl address = QUrl::fromUserInput(text.trimmed());
  const bool is_web = address.scheme() == "http" || address.scheme() == "https";
  return address.isValid() && is_web && !address.host().isEmpty() ? address : QUrl();
}

}  // namespace

ResultTable::ResultTable(const QString& object_name, RecordTableModel* rows, Desktop& desktop, QWidget* parent)
    : QTableView(parent), proxy_(new RecordTableProxy(rows, this)), desktop_(desktop) {
  setObjectName(object_name);
  setModel(proxy_);
  setAlternatingRowColors(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setWordWrap(false);
  setTextElideMode(Qt::ElideMiddle);
  // Fixed row heights keep a table of 100,000 rows from measuring every row.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  QHeaderView* header = horizontalHeader();
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setStretchLastSection(true);
  header->setSortIndicatorClearable(true);
  // No column is sorted at first: the rows keep the order they arrived in.
  header->setSortIndicator(-1, Qt::AscendingOrder);
  setSortingEnabled(true);
  new ColumnSizer(this, rows);
}

QString ResultTable::selected_rows_text() const {
  QModelIndexList selected = selectionModel()->selectedRows();
  std::sort(selected.begin(), selected.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  QString text;
  for (const QModelIndex& row : selected) {
    QStringList cells;
    for (int column = 0; column < proxy_->columnCount(); ++column) {
      cells << pasted_cell(proxy_->index(row.row(), column).data().toString());
    }
    text += cells.join('\t') + '\n';
  }
  return text;
}

void ResultTable::copy_selected_rows() const {
  const QString text = selected_rows_text();
  if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

void ResultTable::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    copy_selected_rows();
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

void ResultTable::contextMenuEvent(QContextMenuEvent* event) {
  const QModelIndex clicked = indexAt(event->pos());
  if (clicked.isValid() && !selectionModel()->isRowSelected(clicked.row(), {})) {
    selectionModel()->select(clicked, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selectionModel()->setCurrentIndex(clicked, QItemSelectionModel::NoUpdate);
  }
  QMenu menu(this);
  QAction* copy = menu.addAction("Copy", this, [this] { copy_selected_rows(); });
  copy->setEnabled(selectionModel()->hasSelection());
  add_open_action(menu, "Open website", clicked.row(), "Website");
  add_open_action(menu, "Open contact page", clicked.row(), "Contact Page");
  menu.exec(event->globalPos());
}

void ResultTable::add_open_action(QMenu& menu, const QString& text, int row, const QString& column_title) {
  const int column = column_titled(*proxy_, column_title);
  const QUrl address = row >= 0 && column >= 0 ? web_address(proxy_->index(row, column).data().toString()) : QUrl();
  QAction* action =
      menu.addAction(text, this, [this, address] { desktop_.open_url(address.toString(QUrl::FullyEncoded)); });
  action->setEnabled(!address.isEmpty());
}

}  // namespace ft
