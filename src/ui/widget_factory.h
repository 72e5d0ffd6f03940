#pragma once
// Widgets made the same way on every tab.
#include <QString>

class QLineEdit;
class QPushButton;

namespace ft {

class Desktop;
class StoredRowsModel;
class ResultTable;

QPushButton* make_button(const QString& object_name, const QString& text, const char* style_sheet);
ResultTable* make_result_table(const QString& object_name, StoredRowsModel* rows, Desktop& desktop);
// The box above a result table that hides the rows not containing its text. It is named after
// the table with "_filter" appended.
QLineEdit* make_filter_box(ResultTable* table);

}  // namespace ft
