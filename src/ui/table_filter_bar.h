#pragma once
// The line above a result table: the "Filter rows" box, which Ctrl+F reaches from anywhere in
// the tab, how many rows it shows of how many ("12 of 300 rows"), or why the stored rows
// cannot be read, how many of the table's rows have each outcome ("12 found e-mail, 2 failed"),
// and once a run has started, how many of the run's rows have each ("This run: 3 saved").
#include <QWidget>

class QLabel;
class QLineEdit;

namespace ft {

class ResultTable;

class TableFilterBar : public QWidget {
  Q_OBJECT
 public:
  // Typing a word filters once, not once per letter.
  static constexpr int FILTER_DELAY_MS = 250;

  // The box is named after the table with "_filter" appended, the count with "_count", the
  // outcomes with "_outcomes", the run's with "_run_outcomes".
  explicit TableFilterBar(ResultTable* table, QWidget* parent = nullptr);

 private:
  void show_count();

  ResultTable* table_;
  QLineEdit* box_;
  QLabel* count_;
  QLabel* outcomes_;
  QLabel* run_outcomes_;
};

}  // namespace ft
