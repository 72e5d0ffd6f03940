#pragma once
// The "Google Leads" tab: search inputs, the visible leads, and the application's log box.
#include <QString>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "core/record.h"
#include "core/records.h"
#include "core/stop_flag.h"
#include "jobs/two_press_stop.h"
#include "store/run_queue.h"
#include "ui/job_worker.h"
#include "ui/run_offer.h"
#include "ui/tab_context.h"

class QCheckBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace ft {

class JobTimer;
class MapsAreaInputs;
class MapsQueriesPicker;
class StoredRowsModel;
class ResultTable;

class MapsTab : public QWidget {
  Q_OBJECT
 public:
  MapsTab(TabContext context, StopFlag& maps_stop_event, StopFlag& maps_extraction_stop_event,
          QWidget* parent = nullptr);

  // Appends "[HH:MM:SS] message" to the log box, stamped now.
  void log(const QString& message);
  void add_lead_row(const Lead& lead);
  void add_unsaved_lead_row(const Lead& lead, const QString& status);
  // Shows the stored leads, oldest first, read straight from the store; returns how many.
  std::size_t load_stored_leads();
  // Shows the leads that other programs have saved to a shared store since the table last read it.
  void take_rows_saved_elsewhere();
  // False, with the "Search running" box, while a search runs.
  bool clear_maps_results(bool log_message = true);
  // Turns the table from this run's leads back to every saved lead.
  void show_all_saved_leads();
  std::vector<Record> visible_google_leads() const;
  void export_leads(const QString& extension);

  void start_maps();
  // Continue Run: the queries not yet done of the newest unfinished map run, stopped or lost.
  void continue_run();
  void stop_maps();
  void set_maps_phase(const QString& phase);
  void on_maps_done(const QString& message);

  const std::string& maps_phase() const { return maps_phase_; }
  int row_count() const;
  // Blocks until this tab's worker, if any, has ended; the window asks it to stop first.
  bool job_running() const { return maps_thread_.is_running(); }
  void wait_for_worker() const { maps_thread_.wait_until_ended(); }

 Q_SIGNALS:
  // A search has started; its inputs are the ones worth remembering.
  void job_started();

 private:
  // "Extracting n/N" lines move the bar during the extraction, and an area run's "Cell i/N" lines
  // while it collects.
  void follow_extraction(const QString& line);
  QWidget* build_search_box();
  QLayout* build_button_row();
  // Readies the tab for a search of the run (0 for searches the store would not keep).
  void prepare_start(bool several_queries, std::int64_t run_id);
  void start_run(std::int64_t run_id, WantedItems wanted);
  void refresh_run_offer();
  void update_continue_button();

  TabContext context_;
  TwoPressStop maps_stop_;
  JobWorker maps_thread_;
  std::string maps_phase_ = "idle";

  QLineEdit* keyword_ = nullptr;
  QLineEdit* location_ = nullptr;
  QSpinBox* max_results_ = nullptr;
  QCheckBox* enrich_ = nullptr;
  MapsQueriesPicker* queries_ = nullptr;
  MapsAreaInputs* area_inputs_ = nullptr;
  QPushButton* start_btn_ = nullptr;
  QPushButton* stop_btn_ = nullptr;
  QPushButton* resume_btn_ = nullptr;
  QPushButton* clear_maps_btn_ = nullptr;
  QPushButton* maps_continue_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* maps_account_ = nullptr;  // the account of the run that ended last
  RunOffer run_offer_;
  std::int64_t current_run_ = 0;  // 0 while searches run that the store could not keep as a run
  JobTimer* maps_timer_ = nullptr;
  StoredRowsModel* model_ = nullptr;
  ResultTable* leads_table_ = nullptr;
  QPlainTextEdit* log_box_ = nullptr;
};

}  // namespace ft
