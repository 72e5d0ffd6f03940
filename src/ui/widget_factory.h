#pragma once
// Widgets made the same way on every tab.
#include <QString>

class QAbstractItemModel;
class QPushButton;
class QTableView;

namespace ft {

QPushButton* make_button(const QString& object_name, const QString& text, const char* style_sheet);
QTableView* make_result_table(const QString& object_name, QAbstractItemModel* model);

}  // namespace ft
