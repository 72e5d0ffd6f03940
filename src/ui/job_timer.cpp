/*
 * Writes a job's count and time into the progress bar's format text. A one-second timer and each
 * new count both lead to refresh, which builds the text from the stored count and the clock. Call
 * start before giving counts, since it clears them and refresh does nothing while the timer is
 * stopped.
 */
#include "ui/job_timer.h"

#include <QProgressBar>
#include <QTimer>

#include "ui/job_progress_line.h"
#include "ui/job_time_text.h"

namespace ft {

namespace {

constexpr const char* PERCENTAGE_FORMAT = "%p%";
constexpr const char* SEPARATOR = " \u00B7 ";

}  // namespace

JobTimer::JobTimer(QProgressBar* bar, JobClock clock, QObject* parent)
    : QObject(parent), bar_(bar), clock_(std::move(clock)), ticks_(new QTimer(this)) {
  ticks_->setInterval(1000);
  connect(ticks_, &QTimer::timeout, this, [this] { refresh(); });
}

void JobTimer::start() {
  started_ = clock_();
  count_text_.clear();
  done_ = total_ = 0;
  estimate_ = false;
  // The timer must run before refresh is called, or the first text would wait for the first tick.
  ticks_->start();
  refresh();
}

void JobTimer::show_items(const QString& count_text, std::size_t done, std::size_t total, bool estimate) {
  count_text_ = count_text;
  done_ = done;
  total_ = total;
  estimate_ = estimate;
  refresh();
}

void JobTimer::follow_scan_line(const QString& line, std::string_view lead_in) {
  const auto count = item_count_after(line.toStdString(), lead_in);
  if (!count) return;
  // The line names the item just begun, so one fewer is done: "4/10" shows as "3/10", the first
  // count with an estimate.
  const std::size_t done = count->current - 1;
  show_items(QString("%1/%2").arg(done).arg(count->total), done, count->total, true);
}

void JobTimer::stop() {
  ticks_->stop();
  bar_->setFormat(PERCENTAGE_FORMAT);
}

void JobTimer::stop_failed() {
  // Once the ticks have stopped, a late line cannot replace "Failed".
  ticks_->stop();
  bar_->setValue(0);
  bar_->setFormat("Failed");
}

void JobTimer::refresh() {
  // A line that arrives after the job's end must not bring its time back.
  if (!ticks_->isActive()) return;
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(clock_() - started_);
  const std::string time =
      estimate_ ? elapsed_and_estimate_text(done_, total_, elapsed) : elapsed_text(elapsed) + " elapsed";
  QString text = count_text_;
  if (!text.isEmpty()) text += SEPARATOR;
  bar_->setFormat(text + QString::fromStdString(time));
}

}  // namespace ft
