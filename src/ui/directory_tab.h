#pragma once
// The "Directory Extractor" tab: a directory results page in, one directory row per listing out.
#include <QString>
#include <QWidget>
#include <vector>

#include "core/record.h"
#include "core/records.h"
#include "core/stop_flag.h"
#include "ui/job_worker.h"
#include "ui/tab_context.h"

class QCheckBox;
class QComboBox;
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

class DirectoryTab : public QWidget {
  Q_OBJECT
 public:
  DirectoryTab(TabContext context, StopFlag& directory_stop_event, QWidget* parent = nullptr);

  // A listing already shown (same company and listing address) is updated in its line.
  void add_directory_row(const DirectoryRow& row);
  // Shows the stored rows, oldest first, read straight from the store.
  void load_stored_rows();
  // Shows the listings that other programs have saved to a shared store since the table last read
  // it.
  void take_rows_saved_elsewhere();
  void export_directory(const QString& extension);

  void update_directory_url_preview();
  void start_directory_scan();
  void stop_directory_scan();
  void set_directory_running(bool running);
  void set_directory_progress(int percent);
  void set_directory_log(const QString& message);
  void on_directory_done(const QString& message);

  int row_count() const;
  // Blocks until this tab's worker, if any, has ended; the window asks it to stop first.
  bool job_running() const { return directory_thread_.is_running(); }
  void wait_for_worker() const { directory_thread_.wait_until_ended(); }

 Q_SIGNALS:
  // A scan has started; its choices are worth remembering.
  void job_started();

 private:
  QWidget* build_page_box();
  QLayout* build_button_row();

  TabContext context_;
  StopFlag& directory_stop_event_;
  JobWorker directory_thread_;

  QComboBox* directory_source_ = nullptr;
  QComboBox* directory_country_ = nullptr;
  QLineEdit* directory_keyword_ = nullptr;
  QLineEdit* directory_url_ = nullptr;
  QSpinBox* directory_max_ = nullptr;
  QCheckBox* directory_enrich_ = nullptr;
  QPushButton* directory_btn_ = nullptr;
  QPushButton* directory_stop_ = nullptr;
  QProgressBar* directory_progress_ = nullptr;
  JobTimer* directory_timer_ = nullptr;
  QLabel* directory_status_ = nullptr;
  StoredRowsModel* model_ = nullptr;
  ResultTable* directory_table_ = nullptr;
};

}  // namespace ft
