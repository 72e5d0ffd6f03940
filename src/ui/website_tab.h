#pragma once
// The "Website Contact Finder" tab: a website list in, one scan row per website out.
#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/record.h"
#include "core/records.h"
#include "core/stop_flag.h"
#include "ui/job_worker.h"
#include "ui/run_offer.h"
#include "ui/tab_context.h"
#include "ui/website_list_read.h"
#include "ui/website_runs.h"

class QLabel;
class QLayout;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace ft {

class JobTimer;
class StoredRowsModel;
class ResultTable;

class WebsiteTab : public QWidget {
  Q_OBJECT
 public:
  WebsiteTab(TabContext context, StopFlag& scan_stop_event, QWidget* parent = nullptr);

  // A website already shown is updated in its line; a new one is appended.
  void add_scan_row(const ScanRow& row);
  // Shows the stored scan rows, oldest first, read straight from the store.
  void load_stored_scans();
  // Shows the scans that other programs have saved to a shared store since the table last read it.
  void take_rows_saved_elsewhere();
  void export_scans(const QString& extension);

  // Shows the dialog and reads the chosen list in the background; the tab says it is reading
  // and Start Scan waits until the list is in.
  void pick_website_file();
  // Scans the list read at pick time; a path typed since is read first, in the background too.
  void start_scan();
  void stop_scan();
  // Continue Run: the sites not yet done of the newest unfinished run, stopped or lost.
  void continue_run();
  // Re-scan failed: only the failed sites of the newest run that has some with tries left.
  void rescan_failed();
  void set_scan_running(bool running);
  void set_scan_progress(int percent);
  void set_scan_log(const QString& message);
  void on_scan_done(const QString& message);

  int row_count() const;
  bool job_running() const { return scan_thread_.is_running(); }
  // Blocks until this tab's worker, if any, has ended; the window asks it to stop first.
  void wait_for_worker() const { scan_thread_.wait_until_ended(); }

 Q_SIGNALS:
  // A scan has started; its list is worth remembering.
  void job_started();

 private:
  // A path typed into the field is read as a picked one is, for the same feedback.
  void read_typed_list();
  QWidget* build_upload_box();
  QLayout* build_button_row();
  void read_list(const QString& path, bool then_scan);
  void on_list_read(WebsiteListRead read, bool then_scan);
  void scan_read_list();
  void update_buttons();
  void refresh_run_offer();
  void prepare_start(std::int64_t run_id, const QString& starting_text);
  void start_run(std::int64_t run_id, WantedItems wanted, int parallel_sites, const QString& starting_text);

  TabContext context_;
  StopFlag& scan_stop_event_;
  JobWorker scan_thread_;
  bool scan_running_ = false;
  bool reading_list_ = false;
  std::optional<WebsiteListRead> list_;  // the last list read, with the path it came from

  QLineEdit* website_file_ = nullptr;
  QPushButton* upload_btn_ = nullptr;
  QPushButton* scan_btn_ = nullptr;
  QPushButton* scan_stop_ = nullptr;
  QPushButton* scan_continue_ = nullptr;
  QPushButton* scan_retry_ = nullptr;
  QSpinBox* parallel_sites_ = nullptr;  // how many websites one scan takes on at once
  QProgressBar* scan_progress_ = nullptr;
  JobTimer* scan_timer_ = nullptr;
  QLabel* scan_log_ = nullptr;
  QLabel* scan_account_ = nullptr;  // the account of the run that ended last
  RunOffer run_offer_;
  std::int64_t current_run_ = 0;  // 0 while a scan runs that the store could not keep as a run
  StoredRowsModel* model_ = nullptr;
  ResultTable* scan_table_ = nullptr;
};

}  // namespace ft
