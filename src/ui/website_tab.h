#pragma once
// The "Website Contact Finder" tab: a website list in, one scan row per website out.
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "core/record.h"
#include "core/records.h"
#include "core/stop_flag.h"
#include "ui/job_worker.h"
#include "ui/tab_context.h"

class QLabel;
class QLayout;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;

namespace ft {

class RecordTableModel;

class WebsiteTab : public QWidget {
  Q_OBJECT
 public:
  WebsiteTab(TabContext context, StopFlag& scan_stop_event, QWidget* parent = nullptr);

  // A website already shown is updated in its line; a new one is appended.
  void add_scan_row(const ScanRow& row);
  // Stored rows as the store reads them, newest first; they are shown oldest first.
  void load_stored_scans(const std::vector<Record>& newest_first);
  void export_scans(const QString& extension);

  void pick_website_file();
  // The addresses of the list named in the file field, read now; throws the reader's error.
  std::vector<std::string> read_websites() const;
  void start_scan();
  void stop_scan();
  void set_scan_running(bool running);
  void set_scan_progress(int percent);
  void set_scan_log(const QString& message);
  void on_scan_done(const QString& message);

  int row_count() const;
  // Blocks until this tab's worker, if any, has ended; the window asks it to stop first.
  void wait_for_worker() const { scan_thread_.wait_until_ended(); }

 private:
  QWidget* build_upload_box();
  QLayout* build_button_row();

  TabContext context_;
  StopFlag& scan_stop_event_;
  JobWorker scan_thread_;

  QLineEdit* website_file_ = nullptr;
  QPushButton* upload_btn_ = nullptr;
  QPushButton* scan_btn_ = nullptr;
  QPushButton* scan_stop_ = nullptr;
  QProgressBar* scan_progress_ = nullptr;
  QLabel* scan_log_ = nullptr;
  RecordTableModel* model_ = nullptr;
  QTableView* scan_table_ = nullptr;
};

}  // namespace ft
