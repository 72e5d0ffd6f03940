// Measures how long the window takes to open with full tables, and its peak memory; with
// --screenshot it saves a picture of the window instead.
//
//   window_startup [--rows N] [--dir APP_DIR] [--screenshot FILE.png]
//
// Without --dir a temporary application directory is used and removed afterwards. A store is
// generated (in a child process, so its memory does not count) when APP_DIR holds none.
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTabWidget>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "demo_store.h"
#include "ui/desktop.h"
#include "ui/main_window.h"
#include "ui/startup.h"

namespace {

struct Options {
  int rows = 100000;
  std::filesystem::path dir;
  std::string screenshot;
};

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--rows") options.rows = std::stoi(argv[i + 1]);
    if (name == "--dir") options.dir = argv[i + 1];
    if (name == "--screenshot") options.screenshot = argv[i + 1];
  }
  return options;
}

bool generate_in_child(const std::filesystem::path& db_path, int rows) {
  const pid_t child = fork();
  if (child == 0) {
    try {
      std::filesystem::create_directories(db_path.parent_path());
      ft::bench::fill_demo_store(db_path, rows);
      _exit(0);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "could not generate the store: %s\n", error.what());
      _exit(1);
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void settle(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options = parse(argc, argv);
  const bool temporary = options.dir.empty();
  if (temporary) {
    std::string pattern = (std::filesystem::temp_directory_path() / "ferntrace-window-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    options.dir = pattern;
  }
  const auto db_path = options.dir / "data" / "leads.db";
  if (!std::filesystem::exists(db_path) && !generate_in_child(db_path, options.rows)) return 1;

  QApplication app(argc, argv);
  ft::QtDesktop desktop;
  QElapsedTimer timer;
  timer.start();
  auto window = ft::open_main_window(ft::DataLocation::beside(options.dir), FT_ASSETS_DIR, desktop);
  if (!window) return 1;
  const qint64 constructed_ms = timer.elapsed();
  window->resize(1250, 780);
  window->show();
  QApplication::processEvents();
  window->grab();  // one full paint of the visible rows
  const qint64 shown_ms = timer.elapsed();

  int status = 0;
  if (!options.screenshot.empty()) {
    settle(20);
    status = window->grab().save(QString::fromStdString(options.screenshot)) ? 0 : 1;
  } else {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("rows per table: %d\nconstruct + load: %lld ms\nshown and painted: %lld ms\npeak RSS: %.1f MB\n",
                options.rows, static_cast<long long>(constructed_ms), static_cast<long long>(shown_ms),
                double(usage.ru_maxrss) / 1024.0);
  }
  window.reset();
  if (temporary) std::filesystem::remove_all(options.dir);
  return status;
}
