#include "ui/main_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "store/open_database.h"
#include "store/postgres_row_watch.h"
#include "ui/desktop.h"
#include "ui/directory_tab.h"
#include "ui/header_bar.h"
#include "ui/maps_tab.h"
#include "ui/remembered_inputs.h"
#include "ui/website_tab.h"

namespace ft {

MainWindow::MainWindow(DataLocation location, std::filesystem::path assets_dir, Desktop& desktop,
                       JobSettings job_settings, QWidget* parent)
    : QMainWindow(parent),
      data_(std::move(location)),
      store_locator_(store_from_environment_or(data_.database.string())),
      db_(open_database(store_locator_)),
      job_settings_(std::move(job_settings)),
      desktop_(desktop) {
  setWindowTitle("Ferntrace");
  build_ui(assets_dir, desktop);
  connect_signals();
  load_existing();
  if (is_server_address(store_locator_)) watch_rows_saved_elsewhere();
  if (!restore_inputs(*this)) resize(1250, 780);
}

MainWindow::~MainWindow() {
  // Its notifications are queued to this window.
  row_watch_.reset();
  // The workers use this window's store, stop flags and signals. The application ends without
  // destroying the window, but wherever it is destroyed its workers must have ended first.
  set_all_stop_flags();
  maps_tab_->wait_for_worker();
  website_tab_->wait_for_worker();
  directory_tab_->wait_for_worker();
}

void MainWindow::build_ui(const std::filesystem::path& assets_dir, Desktop& desktop) {
  auto* root = new QWidget;
  auto* layout = new QVBoxLayout(root);
  layout->addWidget(new HeaderBar(assets_dir, desktop));

  auto* note = new QLabel(
      "Search business leads responsibly. The app does not bypass CAPTCHA, login walls, rate limits, or protected "
      "data.");
  note->setObjectName("note");
  note->setStyleSheet("background:#fff8e8;border:1px solid #f5bd62;border-radius:6px;padding:9px;");
  layout->addWidget(note);

  tabs_ = new QTabWidget;
  tabs_->setObjectName("tabs");
  const TabContext context{data_.exports, *db_, db_->record_pages(), desktop, signals_, job_settings_};
  maps_tab_ = new MapsTab(context, maps_stop_event_, maps_extraction_stop_event_);
  website_tab_ = new WebsiteTab(context, scan_stop_event_);
  directory_tab_ = new DirectoryTab(context, directory_stop_event_);
  tabs_->addTab(maps_tab_, "Google Leads");
  tabs_->addTab(website_tab_, "Website Contact Finder");
  tabs_->addTab(directory_tab_, "Directory Extractor");
  tabs_->setCurrentIndex(0);
  layout->addWidget(tabs_, 1);
  setCentralWidget(root);
}

void MainWindow::connect_signals() {
  // Each connection names the receiving tab, so a worker's emission is queued to the GUI thread.
  connect(&signals_, &Signals::log, this, &MainWindow::log);
  connect(&signals_, &Signals::lead, maps_tab_, &MapsTab::add_lead_row);
  connect(&signals_, &Signals::lead_not_saved, maps_tab_, &MapsTab::add_unsaved_lead_row);
  connect(&signals_, &Signals::maps_phase, maps_tab_, &MapsTab::set_maps_phase);
  connect(&signals_, &Signals::maps_done, maps_tab_, &MapsTab::on_maps_done);
  connect(&signals_, &Signals::scan, website_tab_, &WebsiteTab::add_scan_row);
  connect(&signals_, &Signals::scan_progress, website_tab_, &WebsiteTab::set_scan_progress);
  connect(&signals_, &Signals::scan_log, website_tab_, &WebsiteTab::set_scan_log);
  connect(&signals_, &Signals::scan_done, website_tab_, &WebsiteTab::on_scan_done);
  connect(&signals_, &Signals::directory, directory_tab_, &DirectoryTab::add_directory_row);
  connect(&signals_, &Signals::directory_progress, directory_tab_, &DirectoryTab::set_directory_progress);
  connect(&signals_, &Signals::directory_log, directory_tab_, &DirectoryTab::set_directory_log);
  connect(&signals_, &Signals::directory_done, directory_tab_, &DirectoryTab::on_directory_done);
  // The inputs of a started job are the ones worth finding again after a restart.
  connect(maps_tab_, &MapsTab::job_started, this, &MainWindow::remember_inputs);
  connect(website_tab_, &WebsiteTab::job_started, this, &MainWindow::remember_inputs);
  connect(directory_tab_, &DirectoryTab::job_started, this, &MainWindow::remember_inputs);
}

void MainWindow::remember_inputs() const { ft::remember_inputs(*this); }

void MainWindow::load_existing() {
  // An installed Ferntrace keeps its store in the user's data folder, not beside itself.
  log("Leads are stored in " + QString::fromStdString(db_->location()) + ".");
  // Each table reads the ids of its rows; cells are read as the rows come into view.
  const std::size_t lead_count = maps_tab_->load_stored_leads();
  directory_tab_->load_stored_rows();
  website_tab_->load_stored_scans();
  log(QString("Loaded %1 existing leads from database.").arg(lead_count));
}

void MainWindow::watch_rows_saved_elsewhere() {
  row_watch_ = std::make_unique<PostgresRowWatch>(store_locator_, [this](StoredTable table) {
    QMetaObject::invokeMethod(
        this, [this, table] { take_rows_soon(table); }, Qt::QueuedConnection);
  });
  // A notification lost with a connection is made up for by the next read.
  auto* timer = new QTimer(this);
  connect(timer, &QTimer::timeout, this, [this] {
    for (const StoredTable table : STORED_TABLES) take_rows_saved_to(table);
  });
  timer->start(SHARED_STORE_READ_INTERVAL_MS);
}

void MainWindow::take_rows_soon(StoredTable table) {
  // Many workers saving at once notify many times a second; one read takes in all they saved.
  if (std::exchange(read_pending_[static_cast<std::size_t>(table)], true)) return;
  QTimer::singleShot(NOTIFIED_READ_DELAY_MS, this, [this, table] {
    read_pending_[static_cast<std::size_t>(table)] = false;
    take_rows_saved_to(table);
  });
}

void MainWindow::take_rows_saved_to(StoredTable table) {
  switch (table) {
    case StoredTable::leads:
      maps_tab_->take_rows_saved_elsewhere();
      break;
    case StoredTable::website_scans:
      website_tab_->take_rows_saved_elsewhere();
      break;
    case StoredTable::directory_leads:
      directory_tab_->take_rows_saved_elsewhere();
      break;
  }
}

void MainWindow::log(const QString& message) { maps_tab_->log(message); }

const std::string& MainWindow::maps_phase() const { return maps_tab_->maps_phase(); }

void MainWindow::set_all_stop_flags() {
  maps_stop_event_.set();
  maps_extraction_stop_event_.set();
  scan_stop_event_.set();
  directory_stop_event_.set();
}

bool MainWindow::any_job_running() const {
  return maps_tab_->job_running() || website_tab_->job_running() || directory_tab_->job_running();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (any_job_running() &&
      !desktop_.question(this, "Job still running",
                         "A job is still running. Quit anyway? The rows saved so far stay in the database; the rest "
                         "of the job is not done.",
                         "Quit")) {
    event->ignore();
    return;
  }
  remember_inputs();
  set_all_stop_flags();
  event->accept();
}

}  // namespace ft
