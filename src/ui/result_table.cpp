/*
 * Shows the rows of a stored-rows model and turns keys and the context menu into copying, deleting
 * and opening web addresses. Sorting, filtering and removal are the model's work; the view asks
 * for them and draws a hint when no row is shown. Copying and deleting both start from the
 * selected row numbers in ascending order. Questions, warnings and the browser go through the
 * Desktop reference, which must outlive the table.
 */
#include "ui/result_table.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>
#include <algorithm>
#include <functional>

#include "files/spreadsheet_formula.h"
#include "store/database_error.h"
#include "ui/column_sizer.h"
#include "ui/desktop.h"
#include "ui/stored_rows_model.h"

namespace ft {

namespace {

// A tab or line break inside a cell would shift the columns of a pasted row, and a cell that
// starts like a formula would be run by the spreadsheet it is pasted into, as in a CSV export.
QString pasted_cell(QString text) {
  for (QChar& c : text) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  // The check comes after the replacement above, so it judges the text exactly as it will be
  // pasted.
  if (reads_as_formula(text.toStdString())) text.prepend('\'');
  return text;
}

// Finds a column by its displayed title, so a changed header text also changes what the menu can
// open. The first match wins; -1 means that no column has the title.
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

ResultTable::ResultTable(const QString& object_name, StoredRowsModel* rows, Desktop& desktop, QWidget* parent)
    : QTableView(parent), rows_(rows), desktop_(desktop) {
  setObjectName(object_name);
  setModel(rows);
  setAlternatingRowColors(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setWordWrap(false);
  // Eliding in the middle keeps both the start and the end of a long address readable.
  setTextElideMode(Qt::ElideMiddle);
  // Fixed row heights keep a table of 100,000 rows from measuring every row.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  QHeaderView* header = horizontalHeader();
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setStretchLastSection(true);
  header->setSortIndicatorClearable(true);
  // No column is sorted at first: the rows keep the order they arrived in.
  header->setSortIndicator(-1, Qt::AscendingOrder);
  // Enabling sorting sorts at once by the indicator's column, so the indicator has to be cleared
  // before this call. The model takes column -1 as arrival order.
  setSortingEnabled(true);
  new ColumnSizer(this, rows);
  // The position must be read before the rows go in, because they raise the maximum. At 40 of 40
  // the view is at its bottom; ten rows later it would stand at 40 of 50 and seem scrolled up.
  connect(rows, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] {
    const QScrollBar* bar = verticalScrollBar();
    following_new_rows_ = bar->value() == bar->maximum();
  });
  connect(rows, &QAbstractItemModel::rowsInserted, this, [this] {
    if (following_new_rows_) scrollToBottom();
  });
}

void ResultTable::set_empty_hint(const QString& hint) {
  empty_hint_ = hint;
  // Without a repaint the old hint would stay on screen until something else redrew the table.
  viewport()->update();
}

QString ResultTable::shown_hint() const {
  if (rows_->rowCount() > 0) return {};
  // Rows that exist but are filtered out take precedence over the hint, which would wrongly
  // suggest that the table has nothing in it.
  return rows_->rows_without_filter() > 0 ? QString("No rows match the filter.") : empty_hint_;
}

void ResultTable::paintEvent(QPaintEvent* event) {
  QTableView::paintEvent(event);
  const QString hint = shown_hint();
  if (hint.isEmpty()) return;
  // The table's contents are drawn on the viewport, so the painter opens on that and not on the
  // table itself. The base class has painted by now, which leaves the hint on top.
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::PlaceholderText));
  painter.drawText(viewport()->rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, hint);
}

std::vector<int> ResultTable::selected_row_numbers() const {
  std::vector<int> numbers;
  for (const QModelIndex& row : selectionModel()->selectedRows()) numbers.push_back(row.row());
  // The selection model lists rows in no promised order; sorting makes copied lines follow the
  // table from top to bottom.
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

QString ResultTable::selected_rows_text(bool with_headers) const {
  const std::vector<int> selected = selected_row_numbers();
  if (selected.empty()) return {};
  QString text;
  const auto add_line = [&](const std::function<QString(int)>& cell_at) {
    QStringList cells;
    // Cells are read from the model, so a text elided on screen is copied whole.
    for (int column = 0; column < rows_->columnCount(); ++column) cells << pasted_cell(cell_at(column));
    text += cells.join('\t') + '\n';
  };
  if (with_headers) {
    add_line([this](int column) { return rows_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(); });
  }
  for (const int row : selected) add_line([&](int column) { return rows_->index(row, column).data().toString(); });
  return text;
}

void ResultTable::copy_selected_rows(bool with_headers) const {
  const QString text = selected_rows_text(with_headers);
  // With nothing selected the text is empty even when headers are asked for, and the clipboard
  // keeps what it had.
  if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

void ResultTable::delete_selected_rows() {
  const std::vector<int> selected = selected_row_numbers();
  if (selected.empty()) return;
  const auto count = qsizetype(selected.size());
  // One selected row gives "1 row", three give "3 rows".
  const QString rows_text = QString("%1 row%2").arg(count).arg(count == 1 ? "" : "s");
  if (!desktop_.question(this, "Delete rows",
                         "Delete " + rows_text + "? They are removed from the database and cannot be restored.",
                         "Delete " + rows_text)) {
    return;
  }
  // The model lets a failed store deletion through as an exception before it changes its own rows,
  // so the table still shows them when the warning appears.
  try {
    rows_->delete_rows(selected);
  } catch (const DatabaseError& error) {
    desktop_.warning(this, "Delete failed",
                     "The rows could not be deleted: " + QString::fromUtf8(error.what()) +
                         "\n\nClose any other program that uses the database and try again.");
  }
}

void ResultTable::keyPressEvent(QKeyEvent* event) {
  // Copy is taken before the base class sees the key, since its own handling copies just the
  // current cell and not the selected rows.
  if (event->matches(QKeySequence::Copy)) {
    copy_selected_rows();
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::Delete)) {
    delete_selected_rows();
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

void ResultTable::contextMenuEvent(QContextMenuEvent* event) {
  const QModelIndex clicked = indexAt(event->pos());
  // A right click outside the selection selects that row alone; one inside it keeps the selection,
  // so the menu can act on many rows. Below the last row the index is invalid and the selection
  // stays.
  if (clicked.isValid() && !selectionModel()->isRowSelected(clicked.row(), {})) {
    selectionModel()->select(clicked, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selectionModel()->setCurrentIndex(clicked, QItemSelectionModel::NoUpdate);
  }
  QMenu menu(this);
  const bool selected = selectionModel()->hasSelection();
  menu.addAction("Copy", this, [this] { copy_selected_rows(); })->setEnabled(selected);
  menu.addAction("Copy with Headers", this, [this] { copy_selected_rows(true); })->setEnabled(selected);
  add_open_action(menu, "Open website", clicked.row(), "Website");
  add_open_action(menu, "Open contact page", clicked.row(), "Contact Page");
  menu.addSeparator();
  menu.addAction("Delete Selected Rows...", this, [this] { delete_selected_rows(); })->setEnabled(selected);
  // This blocks until the menu closes, so the menu can live on the stack.
  menu.exec(event->globalPos());
}

void ResultTable::add_open_action(QMenu& menu, const QString& text, int row, const QString& column_title) {
  const int column = column_titled(*rows_, column_title);
  // The address is read while the menu is built and captured by value, so the action opens what
  // the clicked row held then, even if rows move meanwhile. A row of -1 or an absent column gives
  // an empty address.
  const QUrl address = row >= 0 && column >= 0 ? web_address(rows_->index(row, column).data().toString()) : QUrl();
  QAction* action =
      menu.addAction(text, this, [this, address] { desktop_.open_url(address.toString(QUrl::FullyEncoded)); });
  action->setEnabled(!address.isEmpty());
}

}  // namespace ft
