#pragma once
// Widgets made the same way on every tab.
#include <QString>

class QPushButton;
class QWidget;

namespace ft {

class Desktop;
class StoredRowsModel;
class ResultTable;

QPushButton* make_button(const QString& object_name, const QString& text, const char* style_sheet);
ResultTable* make_result_table(const QString& object_name, StoredRowsModel* rows, Desktop& desktop);
// The line above a result table: its filter box, named after the table with "_filter" appended,
// and the count of rows shown (see table_filter_bar.h).
QWidget* make_filter_box(ResultTable* table);

}  // namespace ft
