#include "ui/widget_factory.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "ui/result_table.h"
#include "ui/stored_rows_model.h"

namespace ft {

namespace {

// Typing a word filters once, not once per letter.
constexpr int FILTER_DELAY_MS = 250;

}  // namespace

QPushButton* make_button(const QString& object_name, const QString& text, const char* style_sheet) {
  auto* button = new QPushButton(text);
  button->setObjectName(object_name);
  button->setStyleSheet(style_sheet);
  return button;
}

ResultTable* make_result_table(const QString& object_name, StoredRowsModel* rows, Desktop& desktop) {
  return new ResultTable(object_name, rows, desktop);
}

QLineEdit* make_filter_box(ResultTable* table) {
  auto* box = new QLineEdit;
  box->setObjectName(table->objectName() + "_filter");
  box->setPlaceholderText("Filter rows");
  box->setClearButtonEnabled(true);
  auto* delay = new QTimer(box);
  delay->setSingleShot(true);
  delay->setInterval(FILTER_DELAY_MS);
  const auto apply = [box, table] { table->rows()->set_filter_text(box->text().trimmed()); };
  QObject::connect(delay, &QTimer::timeout, table, apply);
  QObject::connect(box, &QLineEdit::textChanged, delay, qOverload<>(&QTimer::start));
  QObject::connect(box, &QLineEdit::returnPressed, table, [delay, apply] {
    delay->stop();
    apply();
  });
  return box;
}

}  // namespace ft
