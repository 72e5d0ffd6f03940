#pragma once
// The one window: header, responsible-use note and the three job tabs, fed from the store at
// construction and by the workers through the Signals bridge.
#include <QMainWindow>
#include <QString>
#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "core/app_paths.h"
#include "core/stop_flag.h"
#include "store/database.h"
#include "store/stored_table_name.h"
#include "ui/job_settings.h"
#include "ui/signals.h"

class QTabWidget;

namespace ft {

class Desktop;
class DirectoryTab;
class MapsTab;
class PostgresRowWatch;
class WebsiteTab;

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  // On a shared store the server tells of rows other programs saved; the tables also look for
  // them this often, in case a notification was lost.
  static constexpr int SHARED_STORE_READ_INTERVAL_MS = 10000;
  // How long after a notification a table reads, so that a burst of saves costs one read.
  static constexpr int NOTIFIED_READ_DELAY_MS = 250;

  // Opens (and if need be creates) the store and loads every stored result; throws the store's
  // error when the database cannot be opened. The store is the shared one FERNTRACE_DATABASE_URL
  // names when it is set, else the file of `location`. Icons come from assets_dir. The inputs and the place
  // of the last session come back from the settings file (1250 x 780 when none is remembered).
  MainWindow(DataLocation location, std::filesystem::path assets_dir, Desktop& desktop, JobSettings job_settings = {},
             QWidget* parent = nullptr);
  ~MainWindow() override;

  void log(const QString& message);

  const DataLocation& data_location() const { return data_; }
  const Database& db() const { return *db_; }
  Signals& signals() { return signals_; }
  const std::string& maps_phase() const;
  const StopFlag& maps_stop_event() const { return maps_stop_event_; }
  const StopFlag& maps_extraction_stop_event() const { return maps_extraction_stop_event_; }
  const StopFlag& scan_stop_event() const { return scan_stop_event_; }
  const StopFlag& directory_stop_event() const { return directory_stop_event_; }
  MapsTab& maps_tab() { return *maps_tab_; }
  WebsiteTab& website_tab() { return *website_tab_; }
  DirectoryTab& directory_tab() { return *directory_tab_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Writes the job inputs and the window's place to the settings file (see remembered_inputs.h).
  void remember_inputs() const;
  void connect_signals();
  void build_ui(const std::filesystem::path& assets_dir, Desktop& desktop);
  void load_existing();
  // On a shared store other programs save rows too: the tables read what is new when the server
  // tells, and now and then.
  void watch_rows_saved_elsewhere();
  void take_rows_soon(StoredTable table);
  void take_rows_saved_to(StoredTable table);
  void set_all_stop_flags();
  bool any_job_running() const;

  DataLocation data_;
  // The shared server's address, or the file's path.
  std::string store_locator_;
  std::unique_ptr<Database> db_;
  std::unique_ptr<PostgresRowWatch> row_watch_;
  std::array<bool, std::size(STORED_TABLES)> read_pending_{};
  StopFlag maps_stop_event_;
  StopFlag maps_extraction_stop_event_;
  StopFlag scan_stop_event_;
  StopFlag directory_stop_event_;
  Signals signals_;
  JobSettings job_settings_;
  Desktop& desktop_;
  QTabWidget* tabs_ = nullptr;
  MapsTab* maps_tab_ = nullptr;
  WebsiteTab* website_tab_ = nullptr;
  DirectoryTab* directory_tab_ = nullptr;
};

}  // namespace ft
