#pragma once
// A running job's time on its progress bar: "Extracting 3 of 10 · 0:42 elapsed", or
// "24/300 · 1:12 elapsed · about 14 min left", refreshed every second while the job runs. The bar
// shows its percentage again once the job ends.
#include <QObject>
#include <QString>
#include <chrono>
#include <cstddef>
#include <string_view>

#include "ui/job_clock.h"

class QProgressBar;
class QTimer;

namespace ft {

class JobTimer : public QObject {
  Q_OBJECT
 public:
  JobTimer(QProgressBar* bar, JobClock clock, QObject* parent = nullptr);

  // Starts counting from now, with nothing done yet.
  void start();
  // What the job has done: count_text names it on the bar ("24/300"); with estimate, the time
  // left at the pace so far follows once a few items are done.
  void show_items(const QString& count_text, std::size_t done, std::size_t total, bool estimate);
  // A scan's line "{lead_in}n/N..." begins item n: "n-1/N" are done, with the time left. Other
  // lines change nothing.
  void follow_scan_line(const QString& line, std::string_view lead_in);
  void stop();
  // Ends the count with "Failed" on an empty bar, where a percentage would claim work done.
  void stop_failed();

 private:
  void refresh();

  QProgressBar* bar_;
  JobClock clock_;
  QTimer* ticks_;
  std::chrono::steady_clock::time_point started_{};
  QString count_text_;
  std::size_t done_ = 0;
  std::size_t total_ = 0;
  bool estimate_ = false;
};

}  // namespace ft
