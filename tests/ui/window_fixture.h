#pragma once
// A real window on a fresh application directory, with scripted boxes.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <memory>
#include <ostream>
#include <string>

#include "store/sqlite_database.h"
#include "support/temp_folder.h"
#include "ui/directory_tab.h"
#include "ui/main_window.h"
#include "ui/maps_tab.h"
#include "ui/scripted_desktop.h"
#include "ui/startup.h"
#include "ui/website_tab.h"

// Failed expectations show texts, not the bytes of a QString.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace ft::test {

class WindowTest : public ::testing::Test {
 protected:
  // Each test remembers inputs in a configuration folder of its own, never the user's.
  WindowTest() : config_home_before_(qgetenv("XDG_CONFIG_HOME")) {
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_dir().string()));
  }
  ~WindowTest() override { qputenv("XDG_CONFIG_HOME", config_home_before_); }

  std::filesystem::path config_dir() const { return folder_ / "config"; }

  // The store under the application directory, for filling it before the window opens.
  SqliteDatabase store() { return SqliteDatabase(base_dir() / "data" / "leads.db"); }

  // Tests of the browser jobs pass fast job settings for pages served on this machine.
  MainWindow& open_window(const JobSettings& job_settings = {},
                          const std::filesystem::path& assets_dir = FT_ASSETS_DIR) {
    window_ = open_main_window(DataLocation::beside(base_dir()), assets_dir, desktop_, job_settings);
    if (!window_) throw std::runtime_error("the window did not open: " + desktop_.last_box().text.toStdString());
    return *window_;
  }

  // What the workers do with a result: store it, then report it to its tab.
  // A lead without a listing address gets one of its own, as every listing has one.
  void report_lead(Lead lead) {
    if (lead.maps_url.empty()) lead.maps_url = "https://maps.example/place/" + std::to_string(++leads_reported_);
    if (window_->db().save_lead(lead)) window_->maps_tab().add_lead_row(lead);
  }
  void report_scan(const ScanRow& row) {
    window_->db().save_website_scan(row);
    window_->website_tab().add_scan_row(row);
  }
  void report_directory_row(const DirectoryRow& row) {
    window_->db().save_directory_lead(row);
    window_->directory_tab().add_directory_row(row);
  }

  QStringList log_lines() const {
    return window_->findChild<QPlainTextEdit*>("log_box")->toPlainText().split('\n', Qt::SkipEmptyParts);
  }

  const std::filesystem::path& base_dir() const { return folder_.path(); }

  QByteArray config_home_before_;
  TempFolder folder_;
  ScriptedDesktop desktop_;
  std::unique_ptr<MainWindow> window_;
  int leads_reported_ = 0;
};

}  // namespace ft::test
