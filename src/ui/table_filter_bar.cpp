/*
 * Joins a text box and three labels to the row model of one result table. Edits go down to the
 * model as filter text, at once on Enter or after a short pause. The model answers through its
 * signals, and the labels are then rebuilt from its current counts, so no count is kept here.
 */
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
    : QWidget(parent),
      table_(table),
      box_(new QLineEdit),
      count_(new QLabel),
      outcomes_(new QLabel),
      run_outcomes_(new QLabel) {
  // The names are taken once, so the table must have its object name before the bar is built.
  box_->setObjectName(table->objectName() + "_filter");
  box_->setPlaceholderText("Filter rows");
  box_->setClearButtonEnabled(true);
  count_->setObjectName(table->objectName() + "_count");
  outcomes_->setObjectName(table->objectName() + "_outcomes");
  run_outcomes_->setObjectName(table->objectName() + "_run_outcomes");
  run_outcomes_->hide();
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(box_, 1);
  layout->addWidget(count_);
  layout->addWidget(outcomes_);
  layout->addWidget(run_outcomes_);

  auto* delay = new QTimer(this);
  delay->setSingleShot(true);
  delay->setInterval(FILTER_DELAY_MS);
  const auto apply = [this] { table_->rows()->set_filter_text(box_->text().trimmed()); };
  connect(delay, &QTimer::timeout, this, apply);
  // Each edit restarts the running timer, so the filter is applied only after 250 ms without a
  // change.
  connect(box_, &QLineEdit::textChanged, delay, qOverload<>(&QTimer::start));
  connect(box_, &QLineEdit::returnPressed, this, [delay, apply] {
    // Without the stop, the pending timeout would apply the same text a second time.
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
  // Fills the labels from what the model already holds, since signals sent before the connections
  // above were missed.
  show_count();
}

namespace {

QString counts_text(const std::vector<std::pair<std::string_view, std::size_t>>& counts) {
  QStringList outcomes;
  for (const auto& [outcome, count] : counts) {
    // The outcome is a view with no promised terminating zero, so its length is passed along.
    outcomes << QString("%1 %2").arg(count).arg(QString::fromUtf8(outcome.data(), qsizetype(outcome.size())));
  }
  return outcomes.join(", ");
}

}  // namespace

void TableFilterBar::show_count() {
  const int total = table_->rows()->rows_without_filter();
  // The plural follows the total, not the rows shown: "0 of 1 row", "1 of 300 rows".
  count_->setText(QString("%1 of %2 row%3").arg(table_->rows()->rowCount()).arg(total).arg(total == 1 ? "" : "s"));
  outcomes_->setText(counts_text(table_->rows()->outcome_counts()));
  // No value means no run has started, and the label stays hidden; an empty list means a run
  // without rows so far.
  if (const auto run = table_->rows()->run_outcome_counts()) {
    run_outcomes_->setText("This run: " + (run->empty() ? QString("no rows yet") : counts_text(*run)));
    run_outcomes_->show();
  }
}

}  // namespace ft
