// Saves a picture of each tab while its job runs, so the running state shows: Start disabled,
// Stop enabled and holding the keyboard focus. The jobs talk only to a port on this machine that
// accepts connections and never answers, so each stays running until its picture is taken.
//
//   window_screenshots OUT_DIR      writes maps-running.png, website-running.png and
//                                   directory-running.png there
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "demo_store.h"
#include "ui/desktop.h"
#include "ui/job_settings.h"
#include "ui/main_window.h"
#include "ui/startup.h"

namespace {

constexpr int DEMO_ROWS = 14;
constexpr auto START_DEADLINE = std::chrono::seconds(30);
constexpr auto END_DEADLINE = std::chrono::seconds(90);

// No box may wait for a click here: each one is printed instead.
class PrintingDesktop : public ft::Desktop {
 public:
  void information(QWidget*, const QString& title, const QString& text) override { print(title, text); }
  void warning(QWidget*, const QString& title, const QString& text) override { print(title, text); }
  void critical(QWidget*, const QString& title, const QString& text) override { print(title, text); }
  bool information_with_action(QWidget*, const QString& title, const QString& text, const QString&) override {
    print(title, text);
    return false;
  }
  bool question(QWidget*, const QString& title, const QString& text, const QString&) override {
    print(title, text);
    return false;
  }
  QString open_file_name(QWidget*, const QString&, const QString&) override { return {}; }
  void open_url(const QString&) override {}

 private:
  static void print(const QString& title, const QString& text) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
  }
};

// A listening socket on 127.0.0.1 that never accepts: connections complete in its backlog and
// then hear nothing. Closing it resets them, which ends the jobs at once.
class SilentPort {
 public:
  SilentPort() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at 0, which lets the system pick a free one. getsockname then writes the
    // chosen port back into this structure, where the origin takes it from.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(socket_, 64) != 0 || ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    origin_ = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  }
  ~SilentPort() { close(); }
  void close() {
    if (socket_ >= 0) ::close(socket_);
    // Marks the socket as closed, so the destructor does nothing after an earlier close(). A
    // second ::close could hit a descriptor that has since been given to something else.
    socket_ = -1;
  }
  const std::string& origin() const { return origin_; }

 private:
  int socket_ = -1;
  std::string origin_;
};

// Waits on the window's own thread while still handling its events, as a plain sleep would freeze
// the window and the condition might never come true. The condition is checked before the
// deadline, so one that already holds returns true at once. The deadline can be overrun by one
// round of events and sleep.
bool wait_until(const std::function<bool()>& condition, std::chrono::seconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void settle() {
  // The condition never holds, so this is one second of event handling, and the false it returns
  // means nothing.
  wait_until([] { return false; }, std::chrono::seconds(1));
}

// The names are Qt object names, which findChild looks up in the window, so they must match those
// the tabs give their buttons.
struct TabJob {
  int tab;
  const char* start;
  const char* stop;
  const char* picture;
  std::function<void(ft::MainWindow&)> fill_inputs;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_screenshots OUT_DIR\n");
    return 2;
  }
  const std::filesystem::path out_dir = argv[1];
  std::string pattern = (std::filesystem::temp_directory_path() / "ferntrace-screenshots-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so the path may only be taken from the string after this
  // call.
  if (!mkdtemp(pattern.data())) return 1;
  const std::filesystem::path app_dir = pattern;
  ft::bench::fill_demo_store(app_dir / "data" / "leads.db", DEMO_ROWS);
  const std::filesystem::path list = app_dir / "websites.txt";
  SilentPort silent;
  // The unnamed stream is closed at the end of the statement, so the list is complete on disk
  // before the website job reads it.
  std::ofstream(list) << silent.origin() << "/first\n" << silent.origin() << "/second\n";

  // Must exist before the first widget is made, and must outlive the window.
  QApplication app(argc, argv);
  PrintingDesktop desktop;
  ft::JobSettings job_settings;
  job_settings.maps.origin = silent.origin();
  job_settings.maps.headless = true;
  auto window = ft::open_main_window(ft::DataLocation::beside(app_dir), FT_ASSETS_DIR, desktop, job_settings);
  if (!window) return 1;
  window->resize(1250, 780);
  window->show();
  // Qt gives a widget the keyboard focus only in the active window, and the pictures are meant to
  // show it on Stop.
  window->activateWindow();

  const TabJob jobs[] = {
      {0, "start_btn", "stop_btn", "maps-running.png",
       [](ft::MainWindow& w) {
         w.findChild<QLineEdit*>("keyword")->setText("plumber");
         w.findChild<QLineEdit*>("location")->setText("Leeds");
       }},
      {1, "scan_btn", "scan_stop", "website-running.png",
       [&list](ft::MainWindow& w) {
         w.findChild<QLineEdit*>("website_file")->setText(QString::fromStdString(list.string()));
       }},
      {2, "directory_btn", "directory_stop", "directory-running.png",
       [&silent](ft::MainWindow& w) {
         auto* source = w.findChild<QComboBox*>("directory_source");
         // Picks the entry by the data stored with it, not by the text shown, so a new label does
         // not matter here.
         source->setCurrentIndex(source->findData("custom"));
         w.findChild<QLineEdit*>("directory_url")->setText(QString::fromStdString(silent.origin() + "/seo-agencies"));
       }},
  };
  auto* tabs = window->findChild<QTabWidget*>();
  int status = 0;
  // The jobs are not stopped between pictures: while the second tab is taken, the first job may
  // still be running. The loops below stop them together.
  for (const auto& job : jobs) {
    tabs->setCurrentIndex(job.tab);
    job.fill_inputs(*window);
    window->findChild<QPushButton*>(job.start)->click();
    auto* stop = window->findChild<QPushButton*>(job.stop);
    // Stop becoming enabled is taken as the sign that the job runs. After a timeout the picture is
    // still taken and the other tabs still get their turn, but the exit status is 1.
    if (!wait_until([stop] { return stop->isEnabled(); }, START_DEADLINE)) {
      std::fprintf(stderr, "the job behind %s did not start\n", job.start);
      status = 1;
    }
    // Gives the focus as the Tab key would, since some styles draw the focus mark only for
    // keyboard focus.
    stop->setFocus(Qt::TabFocusReason);
    // Leaves time for the new state to be laid out and painted before the window is grabbed.
    settle();
    const auto path = out_dir / job.picture;
    // QPixmap::save creates no folders, so OUT_DIR has to exist already; otherwise the exit status
    // is 1.
    if (!window->grab().save(QString::fromStdString(path.string()))) status = 1;
    std::printf("Saved %s\n", path.c_str());
  }

  for (const auto& job : jobs) {
    // A job that never started or has already ended has its Stop disabled and is passed over.
    if (auto* stop = window->findChild<QPushButton*>(job.stop); stop->isEnabled()) stop->click();
  }
  // Comes after the Stop clicks, so the jobs have been asked to stop before their connections
  // break.
  silent.close();
  for (const auto& job : jobs) {
    auto* start = window->findChild<QPushButton*>(job.start);
    // An enabled Start is the sign that the job has ended. Each job gets the full deadline,
    // counted from when its turn comes.
    if (!wait_until([start] { return start->isEnabled(); }, END_DEADLINE)) {
      std::fprintf(stderr, "the job behind %s did not end\n", job.start);
      status = 1;
    }
  }
  // The window is destroyed before the folder with its store is removed, and before the
  // application and desktop objects it was opened with.
  window.reset();
  std::filesystem::remove_all(app_dir);
  return status;
}
