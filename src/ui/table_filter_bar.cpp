#include "ui/table_filter_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QTimer>

#include "ui/result_table.h"
#include "ui/stored_rows_model.h"

namespace ft {

TableFilterBar::TableFilterBar(ResultTable* table, QWidget* parent)
    : QWidget(parent), table_(table), box_(new QLineEdit), count_(new QLabel) {
  box_->setObjectName(table->objectName() + "_filter");
  box_->setPlaceholderText("Filter rows");
  box_->setClearButtonEnabled(true);
  count_->setObjectName(table->objectName() + "_count");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(box_, 1);
  layout->addWidget(count_);

  auto* delay = new QTimer(this);
  delay->setSingleShot(true);
  delay->setInterval(FILTER_DELAY_MS);
  const auto apply = [this] { table_->rows()->set_filter_text(box_->text().trimmed()); };
  connect(delay, &QTimer::timeout, this, apply);
  connect(box_, &QLineEdit::textChanged, delay, qOverload<>(&QTimer::start));
  connect(box_, &QLineEdit::returnPressed, this, [delay, apply] {
    delay->stop();
    apply();
  });

  // Only the shown tab's bar is visible, so Ctrl+F reaches the filter of the table in view.
  auto* find = new QShortcut(QKeySequence::Find, this);
  find->setContext(Qt::WindowShortcut);
  connect(find, &QShortcut::activated, this, [this] {
    box_->setFocus(Qt::ShortcutFocusReason);
    box_->selectAll();
  });

  StoredRowsModel* rows = table->rows();
  connect(rows, &StoredRowsModel::counts_changed, this, [this] { show_count(); });
  connect(rows, &StoredRowsModel::read_failed, this,
          [this](const QString& message) { count_->setText("The stored rows could not be read: " + message); });
  show_count();
}

void TableFilterBar::show_count() {
  const int total = table_->rows()->rows_without_filter();
  count_->setText(QString("%1 of %2 row%3").arg(table_->rows()->rowCount()).arg(total).arg(total == 1 ? "" : "s"));
}

}  // namespace ft
