/*
 * Lets the user choose a website list, scan it on a worker thread, and stop, continue and export
 * the results. A path is read in the background into list_, and a scan starts either from list_ or
 * from a stored run held in run_offer_. Both ways pass through prepare_start, which resets the
 * stop flag and the display before the worker starts. scan_running_ is then true until
 * on_scan_done; with reading_list_ and run_offer_ it decides in update_buttons what can be
 * pressed. Methods such as add_scan_row and set_scan_log change widgets, so they must run on the
 * GUI thread.
 */
#include "ui/website_tab.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "jobs/website_scan_run.h"
#include "store/database.h"
#include "store/run_queue.h"
#include "ui/desktop.h"
#include "ui/export_action.h"
#include "ui/job_settings.h"
#include "ui/job_shortcuts.h"
#include "ui/job_timer.h"
#include "ui/result_table.h"
#include "ui/signals.h"
#include "ui/start_guard.h"
#include "ui/start_on_enter.h"
#include "ui/stored_rows_model.h"
#include "ui/styles.h"
#include "ui/widget_factory.h"

namespace ft {

namespace {

const std::vector<TableColumn> SCAN_COLUMNS{
    OUTCOME_COLUMN,       {"Website", "website"},           {"Email", "email"},
    {"Phone", "phone"},   {"Contact Page", "contact_page"}, {"Social Links", "social_links"},
    {"Status", "status"},
};

// Also serves as a marker: the textChanged handler compares the log label with this text to tell
// that no other message has been shown yet.
constexpr const char* FIRST_RUN_TEXT = "Upload a website list to begin.";

// Gives "1 website", but "0 websites" and "5 websites".
QString counted_websites(std::size_t count) { return QString("%1 website%2").arg(count).arg(count == 1 ? "" : "s"); }

}  // namespace

WebsiteTab::WebsiteTab(TabContext context, StopFlag& scan_stop_event, QWidget* parent)
    : QWidget(parent), context_(std::move(context)), scan_stop_event_(scan_stop_event) {
  scan_progress_ = new QProgressBar;
  scan_progress_->setObjectName("scan_progress");
  scan_progress_->setRange(0, 100);
  scan_progress_->setValue(0);
  scan_timer_ = new JobTimer(scan_progress_, context_.job_settings.clock, this);
  scan_log_ = new QLabel(FIRST_RUN_TEXT);
  scan_log_->setObjectName("scan_log");
  scan_log_->setWordWrap(true);
  scan_account_ = new QLabel;
  scan_account_->setObjectName("scan_account");
  scan_account_->setWordWrap(true);
  // The model has to exist before build_button_row runs, which dereferences it for the button that
  // exports the shown rows.
  model_ = new StoredRowsModel(SCAN_COLUMNS, StoredTable::website_scans, context_.pages, this);
  scan_table_ = make_result_table("scan_table", model_, context_.desktop);
  scan_table_->set_empty_hint("Press Upload File to pick a list of websites");

  auto* layout = new QVBoxLayout(this);
  // The upload box comes first because it creates website_file_, which build_button_row connects
  // to its handlers.
  layout->addWidget(build_upload_box());
  layout->addLayout(build_button_row());
  layout->addWidget(scan_progress_);
  layout->addWidget(scan_log_);
  layout->addWidget(scan_account_);
  layout->addWidget(make_filter_box(scan_table_));
  layout->addWidget(scan_table_);
  // This ends in update_buttons, which uses the buttons without a null check, so it must wait
  // until both build methods have run.
  refresh_run_offer();
  add_job_shortcuts(this, "scan_btn", "scan_stop", "scan_csv", "scan_xlsx");
}

QWidget* WebsiteTab::build_upload_box() {
  auto* box = new QGroupBox("Upload Websites");
  website_file_ = new QLineEdit;
  website_file_->setObjectName("website_file");
  website_file_->setPlaceholderText("Upload a .txt, .csv, .xlsx, or .xls file");
  upload_btn_ = make_button("upload_btn", "Upload File", styles::PRIMARY_BUTTON);
  connect(upload_btn_, &QPushButton::clicked, this, [this] { pick_website_file(); });

  auto* file_row = new QHBoxLayout;
  file_row->addWidget(new QLabel("Website list"));
  file_row->addWidget(website_file_);
  file_row->addWidget(upload_btn_);
  auto* layout = new QVBoxLayout(box);
  layout->addLayout(file_row);
  layout->addWidget(
      new QLabel("The app scans public home, contact, about and team pages for emails, phones and social links."));
  return box;
}

QLayout* WebsiteTab::build_button_row() {
  scan_btn_ = make_button("scan_btn", "Start Scan", styles::PRIMARY_BUTTON);
  scan_stop_ = make_button("scan_stop", "Stop Scan", styles::STOP_BUTTON);
  scan_stop_->setEnabled(false);
  scan_continue_ = make_button("scan_continue", "Continue Run", styles::PRIMARY_BUTTON);
  scan_retry_ = make_button("scan_retry", "Re-scan failed", styles::PRIMARY_BUTTON);
  // The export buttons are kept in local variables because update_buttons never changes them; they
  // stay enabled while a scan runs.
  auto* scan_csv = make_button("scan_csv", "Export CSV", styles::PRIMARY_BUTTON);
  auto* scan_xlsx = make_button("scan_xlsx", "Export Excel", styles::PRIMARY_BUTTON);
  auto* scan_shown = make_export_shown_button("scan_shown", *model_,
                                              {context_.exports_dir, "website_contacts_shown", "",
                                               "No website contacts are shown. Clear the filter or scan a list.",
                                               [this](const QString& note) { set_scan_log(note); }},
                                              context_.desktop, this);
  connect(scan_btn_, &QPushButton::clicked, this, [this] { start_scan(); });
  start_on_enter({website_file_}, scan_btn_);
  // Enter starts the scan, which reads the list itself; leaving the field reads it for its count.
  connect(website_file_, &QLineEdit::editingFinished, this, [this] { read_typed_list(); });
  // A path put back from the last session, or typed before any list was read, is ready to use.
  connect(website_file_, &QLineEdit::textChanged, this, [this](const QString& path) {
    // Once another message stands in the log, typing leaves it alone, so a line such as "Ready to
    // scan 40 unique websites." is not overwritten.
    if (scan_log_->text() == FIRST_RUN_TEXT && !path.trimmed().isEmpty()) {
      scan_log_->setText("Press Start Scan to scan this list, or Upload File to pick another.");
    }
  });
  connect(scan_stop_, &QPushButton::clicked, this, [this] { stop_scan(); });
  connect(scan_continue_, &QPushButton::clicked, this, [this] { continue_run(); });
  connect(scan_retry_, &QPushButton::clicked, this, [this] { rescan_failed(); });
  connect(scan_csv, &QPushButton::clicked, this, [this] { export_scans("csv"); });
  connect(scan_xlsx, &QPushButton::clicked, this, [this] { export_scans("xlsx"); });
  parallel_sites_ = new QSpinBox;
  parallel_sites_->setObjectName("parallel_sites");
  parallel_sites_->setRange(MIN_PARALLEL_SITES, MAX_PARALLEL_SITES);
  parallel_sites_->setValue(MIN_PARALLEL_SITES);
  auto* parallel_label = new QLabel("Parallel sites");
  parallel_label->setBuddy(parallel_sites_);

  auto* row = new QHBoxLayout;
  row->addWidget(scan_btn_);
  row->addWidget(scan_stop_);
  row->addWidget(scan_continue_);
  row->addWidget(scan_retry_);
  row->addWidget(parallel_label);
  row->addWidget(parallel_sites_);
  row->addStretch();
  row->addWidget(scan_csv);
  row->addWidget(scan_xlsx);
  row->addWidget(scan_shown);
  return row;
}

void WebsiteTab::add_scan_row(const ScanRow& row) { model_->take_reported_row(to_record(row)); }

void WebsiteTab::load_stored_scans() { model_->show_rows_after(0); }

void WebsiteTab::take_rows_saved_elsewhere() { model_->take_new_rows(); }

// Takes the rows from the store, not from the table, so a filter set on the table does not narrow
// this export.
void WebsiteTab::export_scans(const QString& extension) {
  export_with_feedback(
      [this] { return context_.db.get_scans(); },
      {context_.exports_dir, "website_contacts", extension, "No website contacts have been scanned yet.",
       [this](const QString& note) { set_scan_log(note); }},
      context_.desktop, this);
}

void WebsiteTab::pick_website_file() {
  const QString chosen =
      context_.desktop.open_file_name(this, "Select website list", "Website Files (*.txt *.csv *.xlsx *.xls)");
  // An empty name leaves the field and the last list as they were.
  if (chosen.isEmpty()) return;
  website_file_->setText(chosen);
  read_list(chosen, false);
}

void WebsiteTab::read_typed_list() {
  const QString path = website_file_->text().trimmed();
  // Leaving the field without a change must not read the file again, hence the comparison with the
  // last path. Refusing while another read is under way keeps two outcomes from racing for list_,
  // and refusing during a scan keeps the scan's log line in place.
  if (path.isEmpty() || reading_list_ || scan_running_ || (list_ && list_->path == path)) return;
  read_list(path, false);
}

// Marks the tab as reading before the thread starts, so the buttons are already disabled when
// control returns to the event loop. The tab is both captured and named as receiver, so the
// callback is not run after the tab is gone. then_scan travels with the read and tells
// on_list_read whether to go straight on to the scan.
void WebsiteTab::read_list(const QString& path, bool then_scan) {
  reading_list_ = true;
  update_buttons();
  scan_log_->setText("Reading " + QFileInfo(path.trimmed()).fileName() + "...");
  read_website_list_in_background(
      path, this, [this, then_scan](WebsiteListRead read) { on_list_read(std::move(read), then_scan); });
}

void WebsiteTab::on_list_read(WebsiteListRead read, bool then_scan) {
  reading_list_ = false;
  update_buttons();
  if (read.failed) {
    scan_log_->setText("Could not read this file: " + read.error);
  } else {
    const auto count = read.websites.size();
    scan_log_->setText(QString("Ready to scan %1 unique website%2.").arg(count).arg(count == 1 ? "" : "s"));
  }
  // The list is stored before the scan step, which reads it from list_. A failed read is stored as
  // well: Start Scan on the same path then shows its error instead of reading the file again.
  list_ = std::move(read);
  if (then_scan) scan_read_list();
}

void WebsiteTab::start_scan() {
  if (refuse_second_start(scan_thread_, context_.desktop, this, "A website scan is already running.")) return;
  if (reading_list_) return;  // Start Scan is disabled until the list is in
  const QString path = website_file_->text().trimmed();
  // The stored path is already trimmed, so the field is trimmed too before comparing: " sites.csv
  // " matches a list read from "sites.csv". On a mismatch the scan follows from on_list_read once
  // the new list is in.
  if (!list_ || list_->path != path) {
    read_list(path, true);
    return;
  }
  scan_read_list();
}

// Needs list_ to hold a value, which both callers make sure of. A failed or empty list ends in a
// warning before any state changes, so the tab stays idle.
void WebsiteTab::scan_read_list() {
  if (list_->failed) {
    context_.desktop.warning(this, "Could not read file", list_->error);
    return;
  }
  if (list_->websites.empty()) {
    context_.desktop.warning(this, "No websites", "The selected file does not contain valid website addresses.");
    return;
  }
  const QString starting_text = "Starting scan of " + counted_websites(list_->websites.size()) + "...";
  // Read once here, so a later change of the spin box affects the next new scan and not this one.
  const int parallel_sites = parallel_sites_->value();
  // The run is written down before the first request, so a stopped or lost scan can go on. A store
  // that refuses it still gets the scan, each row then showing the store's refusal.
  std::optional<std::int64_t> run_id;
  try {
    run_id =
        create_website_scan_run(context_.db.run_queue(), list_->path.toStdString(), list_->websites, parallel_sites);
  } catch (const std::exception&) {
    // Scanned below without a run.
  }
  if (run_id) {
    start_run(*run_id, WantedItems::pending, parallel_sites, starting_text);
  } else {
    prepare_start(0, starting_text);
    // The worker gets its own copy of the addresses but only references to the stop flag, store
    // and signals, so these must outlive the thread.
    scan_thread_.start(
        [websites = list_->websites, parallel_sites, &stop = scan_stop_event_, &db = context_.db,
         &signals = context_.signals] { scan_websites_unrecorded(websites, parallel_sites, stop, db, signals); });
  }
  // Emitted for both kinds of start above, but not by continue_run or rescan_failed, which take up
  // a stored run instead of a new list.
  Q_EMIT job_started();
}

void WebsiteTab::continue_run() {
  if (refuse_second_start(scan_thread_, context_.desktop, this, "A website scan is already running.")) return;
  if (!run_offer_.unfinished) return;
  // A reference into run_offer_, which refresh_run_offer replaces; nothing called below may
  // refresh the offer while it is in use.
  const RunSummary& run = *run_offer_.unfinished;
  // For run 7 with 12 of 40 sites pending this reads "Continuing run 7: 12 of 40 websites left to
  // scan...".
  const QString text = QString("Continuing run %1: %2 of %3 left to scan...")
                           .arg(run.id)
                           .arg(run.pending)
                           .arg(counted_websites(static_cast<std::size_t>(run.items)));
  // The parallel count comes from the stored run, not from the spin box. start_run clears the
  // account label, so a warning set before this call would be lost.
  start_run(run.id, WantedItems::pending, stored_parallel_sites(run), text);
  // Shown until the run's account takes its place.
  if (const auto warning = changed_list_warning(run)) scan_account_->setText(QString::fromStdString(*warning));
}

void WebsiteTab::rescan_failed() {
  if (refuse_second_start(scan_thread_, context_.desktop, this, "A website scan is already running.")) return;
  // Without a run on offer there is nothing to scan, and the optional must not be dereferenced.
  if (!run_offer_.retryable) return;
  const RunSummary& run = *run_offer_.retryable;
  start_run(run.id, WantedItems::retryable, stored_parallel_sites(run),
            QString("Re-scanning the failed websites of run %1...").arg(run.id));
}

// Must run before the worker starts. The stop flag keeps its value from the last Stop Scan, so a
// worker started without clearing it would find a stop already requested; clearing it after the
// start could wipe out a new request.
void WebsiteTab::prepare_start(std::int64_t run_id, const QString& starting_text) {
  scan_stop_event_.clear();
  scan_progress_->setValue(0);
  current_run_ = run_id;
  scan_account_->clear();
  set_scan_running(true);
  scan_timer_->start();
  scan_log_->setText(starting_text);
}

// Does not check for a scan already under way; continue_run, rescan_failed and start_scan do that
// before they get here.
void WebsiteTab::start_run(std::int64_t run_id, WantedItems wanted, int parallel_sites, const QString& starting_text) {
  prepare_start(run_id, starting_text);
  scan_thread_.start(
      [run_id, wanted, parallel_sites, &stop = scan_stop_event_, &db = context_.db, &signals = context_.signals] {
        scan_website_run(run_id, wanted, parallel_sites, stop, db, signals);
      });
}

// Only raises the flag and returns. The scan counts as running until on_scan_done, so the start
// buttons stay disabled while the worker winds down.
void WebsiteTab::stop_scan() {
  scan_stop_event_.set();
  scan_log_->setText("Stop requested. Waiting for the current website request to finish...");
  scan_stop_->setEnabled(false);
}

void WebsiteTab::set_scan_running(bool running) {
  scan_running_ = running;
  update_buttons();
}

// Derives every state from scan_running_, reading_list_ and run_offer_, so it has to be called
// after a change to any of them. Continue and Re-scan are hidden without a matching run, and shown
// but disabled while the tab is busy.
void WebsiteTab::update_buttons() {
  const bool idle = !scan_running_ && !reading_list_;
  scan_btn_->setEnabled(idle);
  upload_btn_->setEnabled(idle);
  scan_stop_->setEnabled(scan_running_);
  scan_continue_->setVisible(run_offer_.unfinished.has_value());
  scan_continue_->setEnabled(idle && run_offer_.unfinished);
  scan_retry_->setVisible(run_offer_.retryable.has_value());
  scan_retry_->setEnabled(idle && run_offer_.retryable);
}

void WebsiteTab::refresh_run_offer() {
  run_offer_ = run_offer(context_.db, RunKind::website_scan);
  update_buttons();
}

void WebsiteTab::set_scan_progress(int percent) { scan_progress_->setValue(percent); }

// Besides showing the message, hands it to the timer, which the direct setText calls elsewhere do
// not. Export notes come through here as well.
void WebsiteTab::set_scan_log(const QString& message) {
  scan_log_->setText(message);
  scan_timer_->follow_scan_line(message, "Scanning ");
}

// The account is looked up by current_run_, which still names the run that just ended. The offer
// is refreshed last, because the scan may have changed which runs are unfinished or retryable, and
// that sets the buttons once more.
void WebsiteTab::on_scan_done(const QString& message) {
  scan_log_->setText(message);
  scan_account_->setText(run_account_text(context_.db, current_run_));
  scan_timer_->stop();
  set_scan_running(false);
  scan_thread_.release();
  refresh_run_offer();
}

// Counts the rows regardless of the filter, so the result can be larger than the number shown.
int WebsiteTab::row_count() const { return model_->rows_without_filter(); }

}  // namespace ft
