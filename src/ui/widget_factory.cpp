/*
 * Creates the buttons, result tables and filter boxes that tabs use; a button comes back without a
 * parent, so the caller must add it to a layout or own it.
 */
#include "ui/widget_factory.h"

#include <QPushButton>

#include "ui/result_table.h"
#include "ui/table_filter_bar.h"

namespace ft {

QPushButton* make_button(const QString& object_name, const QString& text, const char* style_sheet) {
  auto* button = new QPushButton(text);
  button->setObjectName(object_name);
  button->setStyleSheet(style_sheet);
  return button;
}

ResultTable* make_result_table(const QString& object_name, StoredRowsModel* rows, Desktop& desktop) {
  return new ResultTable(object_name, rows, desktop);
}

QWidget* make_filter_box(ResultTable* table) { return new TableFilterBar(table); }

}  // namespace ft
