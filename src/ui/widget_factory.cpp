#include "ui/widget_factory.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

namespace ft {

QPushButton* make_button(const QString& object_name, const QString& text, const char* style_sheet) {
  auto* button = new QPushButton(text);
  button->setObjectName(object_name);
  button->setStyleSheet(style_sheet);
  return button;
}

QTableView* make_result_table(const QString& object_name, QAbstractItemModel* model) {
  auto* table = new QTableView;
  table->setObjectName(object_name);
  table->setModel(model);
  table->setAlternatingRowColors(true);
  // Fixed row heights keep a table of 100,000 rows from measuring every row.
  table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table->horizontalHeader()->setStretchLastSection(true);
  return table;
}

}  // namespace ft
