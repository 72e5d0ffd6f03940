// Measures how long the window takes to open with full tables, and its peak memory, against a
// bare read of every row and column of the same three tables in the same run (the floor: SQLite
// stepping through the rows and handing out each value as text, nothing kept); then the work on
// the map tab's table: one filter keystroke (until the table is painted with its first rows, and
// until all its rows are in), a sort by the name column, and scrolling from top to bottom a screen
// at a time (at most 5,000 screens, spread evenly), each until the table is painted again, with the
// longest time the event loop was held meanwhile; and a scan row arriving in a filtered scan table. With --screenshot
// it saves a picture of the window instead.
//
//   window_startup [--rows N] [--dir APP_DIR] [--screenshot FILE.png] [--open-while-indexing]
//
// Without --dir a temporary application directory is used and removed afterwards. A store is
// generated (in a child process, so its memory does not count) when APP_DIR holds none. The
// store's filter index is completed first, and the time that takes is told (a store indexed
// before takes none), unless --open-while-indexing opens the window while it is built.
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QPixmap>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "demo_store.h"
#include "store/sqlite_record_pages.h"
#include "ui/desktop.h"
#include "ui/main_window.h"
#include "ui/result_table.h"
#include "ui/startup.h"
#include "ui/stored_rows_model.h"
#include "ui/website_tab.h"

namespace {

struct Options {
  int rows = 100000;
  std::filesystem::path dir;
  std::string screenshot;
  bool open_while_indexing = false;
};

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--open-while-indexing") {
      options.open_while_indexing = true;
      continue;
    }
    if (i + 1 == argc) break;
    if (name == "--rows") options.rows = std::stoi(argv[i + 1]);
    if (name == "--dir") options.dir = argv[i + 1];
    if (name == "--screenshot") options.screenshot = argv[i + 1];
    ++i;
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

// Time used by this process on every core, in milliseconds: steadier than the wall clock on a
// machine that is busy with other work.
double cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Duration {
  double wall_ms = -1;
  double cpu_ms = -1;
};

// Reads every value of the three result tables as text; no duration when the store fails.
Duration bare_read(const std::filesystem::path& db_path) {
  sqlite3* db = nullptr;
  QElapsedTimer timer;
  timer.start();
  const double cpu_start = cpu_ms();
  if (sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return {};
  }
  std::size_t bytes = 0;
  bool failed = false;
  for (const char* sql : {"SELECT * FROM leads", "SELECT * FROM website_scans", "SELECT * FROM directory_leads"}) {
    sqlite3_stmt* select = nullptr;
    failed = failed || sqlite3_prepare_v2(db, sql, -1, &select, nullptr) != SQLITE_OK;
    int step = SQLITE_DONE;
    while (!failed && (step = sqlite3_step(select)) == SQLITE_ROW) {
      for (int column = 0; column < sqlite3_column_count(select); ++column) {
        if (sqlite3_column_text(select, column)) bytes += std::size_t(sqlite3_column_bytes(select, column));
      }
    }
    failed = failed || step != SQLITE_DONE;
    sqlite3_finalize(select);
  }
  sqlite3_close(db);
  if (failed || bytes == 0) return {};
  return {double(timer.nsecsElapsed()) / 1e6, cpu_ms() - cpu_start};
}

// The quickest of a few reads, so that a moment of load elsewhere does not flatter the window.
Duration best_bare_read(const std::filesystem::path& db_path) {
  Duration best = bare_read(db_path);
  for (int round = 1; round < 3 && best.wall_ms >= 0; ++round) {
    const Duration next = bare_read(db_path);
    best = {std::min(best.wall_ms, next.wall_ms), std::min(best.cpu_ms, next.cpu_ms)};
  }
  return best;
}

void settle(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The longest pause of the event loop while `work` runs, seen by a timer that ticks every
// millisecond; with the wall time of the work.
struct Held {
  double wall_ms = 0;
  double longest_pause_ms = 0;
};

template <class Work>
Held hold_of(Work work) {
  QElapsedTimer since_tick;
  double longest = 0;
  QTimer ticker;
  ticker.setInterval(1);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    longest = std::max(longest, double(since_tick.nsecsElapsed()) / 1e6);
    since_tick.restart();
  });
  ticker.start();
  since_tick.start();
  QElapsedTimer timer;
  timer.start();
  work();
  const double wall = double(timer.nsecsElapsed()) / 1e6;
  longest = std::max(longest, double(since_tick.nsecsElapsed()) / 1e6);
  return {wall, longest};
}

// Until the table shows rows of the new view, its first screenful at least, and is painted;
// returns the milliseconds since `since`. A large table reads in the background meanwhile.
double until_first_rows(ft::ResultTable* table, const QElapsedTimer& since) {
  bool reset = false;
  const auto connection = QObject::connect(table->model(), &QAbstractItemModel::modelReset, [&] { reset = true; });
  while (!reset && table->rows()->reading()) QApplication::processEvents(QEventLoop::AllEvents, 5);
  QObject::disconnect(connection);
  table->viewport()->grab();
  return double(since.nsecsElapsed()) / 1e6;
}

// Until the whole view is read, the scroll bar at its true size, and the table painted again.
void until_read(ft::ResultTable* table) {
  while (table->rows()->reading()) QApplication::processEvents(QEventLoop::AllEvents, 5);
  // Rows added are laid out on the next turn of the event loop.
  QApplication::processEvents();
  table->viewport()->grab();
}

// A large table shows its first rows at start and reads the rest of its ids in the background.
void report_rows_in(ft::MainWindow& window, const QElapsedTimer& since_start) {
  for (const char* name : {"leads_table", "scan_table", "directory_table"}) {
    if (auto* table = window.findChild<ft::ResultTable*>(name)) until_read(table);
  }
  std::printf("all rows of every table in after: %lld ms\n", static_cast<long long>(since_start.elapsed()));
}

// The outcomes above each table are counted in the background after the window shows; the table
// work is measured once they are in, so that it does not share the machine with them.
void report_counts_in(ft::MainWindow& window, const QElapsedTimer& since_start) {
  const auto counted = [&window] {
    for (const char* name : {"leads_table", "scan_table", "directory_table"}) {
      auto* table = window.findChild<ft::ResultTable*>(name);
      if (table && table->rows()->rows_without_filter() > 0 && table->rows()->outcome_counts().empty()) return false;
    }
    return true;
  };
  while (!counted()) QApplication::processEvents(QEventLoop::AllEvents, 5);
  std::printf("outcome counts of every table in after: %lld ms\n", static_cast<long long>(since_start.elapsed()));
}

constexpr int MAX_SCROLLED_SCREENS = 5000;

void report_table_work(ft::MainWindow& window) {
  auto* table = window.findChild<ft::ResultTable*>("leads_table");
  auto* filter = window.findChild<QLineEdit*>("leads_table_filter");
  if (!table || !filter) return;
  // One key typed after the text already there, then Return to skip the typing delay, until the
  // table is painted again with its first rows, and until all its rows are in; the filter emptied
  // afterwards.
  const auto keystroke = [&](const QString& before, char key) {
    filter->setText(before);
    QTest::keyClick(filter, Qt::Key_Return);
    until_read(table);
    double first_ms = 0;
    const Held held = hold_of([&] {
      QElapsedTimer since_key;
      since_key.start();
      QTest::keyClicks(filter, QString(QChar(key)));
      QTest::keyClick(filter, Qt::Key_Return);
      first_ms = until_first_rows(table, since_key);
      until_read(table);
    });
    std::printf(
        "filter keystroke to repainted table, \"%s\" (%d rows): first rows %.0f ms, all rows %.0f ms (event loop held "
        "up to %.0f ms)\n",
        qPrintable(filter->text()), table->model()->rowCount(), first_ms, held.wall_ms, held.longest_pause_ms);
    filter->clear();
    QTest::keyClick(filter, Qt::Key_Return);
    until_read(table);
  };
  // One character, each step of typing a word, and a text in every row.
  keystroke("", '7');
  for (const char* before : {"", "l", "lu", "lum", "lume"}) keystroke(before, "lumen"[std::strlen(before)]);
  keystroke("exampl", 'e');
  const Held sort = hold_of([&] {
    table->sortByColumn(1, Qt::AscendingOrder);
    until_read(table);
  });
  table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  until_read(table);
  QScrollBar* bar = table->verticalScrollBar();
  int screens = 0;
  // A screen at a time, or evenly spread screens from top to bottom when there are more.
  const int step = std::max({bar->pageStep(), 1, bar->maximum() / MAX_SCROLLED_SCREENS});
  const Held scroll = hold_of([&] {
    for (int at = 0; at <= bar->maximum(); at += step, ++screens) {
      bar->setValue(at);
      table->viewport()->grab();
    }
  });
  std::printf(
      "sort by name to repainted table: %.0f ms (event loop held up to %.0f ms)\n"
      "scroll top to bottom, %d screens: %.0f ms, %.2f ms a screen\n",
      sort.wall_ms, sort.longest_pause_ms, screens, scroll.wall_ms, scroll.wall_ms / std::max(screens, 1));
}

// A website scanned while the scan table is filtered: the row is stored, then taken in by the
// table, which checks whether it replaced a row it shows. The store gains that one row.
void report_arriving_scan(ft::MainWindow& window) {
  auto* table = window.findChild<ft::ResultTable*>("scan_table");
  auto* filter = window.findChild<QLineEdit*>("scan_table_filter");
  if (!table || !filter) return;
  filter->setText("contact");
  QTest::keyClick(filter, Qt::Key_Return);
  until_read(table);
  // A website new to the store each run: one scanned again would replace its row, a reload.
  const std::string website = "https://arrived-" + std::to_string(time(nullptr)) + ".example";
  const ft::ScanRow arrived{website, "", "", "", website + "/contact", "Contacts found"};
  window.db().save_website_scan(arrived);
  const Held taken = hold_of([&] {
    window.website_tab().add_scan_row(arrived);
    until_read(table);
  });
  std::printf("a scan row arriving in a filtered scan table, to repainted table: %.1f ms\n", taken.wall_ms);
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

  // First, so that both reads find the file in the page cache.
  const Duration bare = options.screenshot.empty() ? best_bare_read(db_path) : Duration{0, 0};
  if (bare.wall_ms < 0) {
    std::fprintf(stderr, "could not read the store %s\n", db_path.c_str());
    return 1;
  }

  if (!options.open_while_indexing) {
    QElapsedTimer indexing;
    indexing.start();
    ft::SqliteRecordPages(db_path).wait_for_filter_index();
    std::printf("filter index completed in %.1f s\n", double(indexing.elapsed()) / 1e3);
  }

  QApplication app(argc, argv);
  ft::QtDesktop desktop;
  QElapsedTimer timer;
  timer.start();
  const double cpu_start = cpu_ms();
  auto window = ft::open_main_window(ft::DataLocation::beside(options.dir), FT_ASSETS_DIR, desktop);
  if (!window) return 1;
  const qint64 constructed_ms = timer.elapsed();
  window->resize(1250, 780);
  window->show();
  QApplication::processEvents();
  window->grab();  // one full paint of the visible rows
  const qint64 shown_ms = timer.elapsed();
  const double shown_cpu_ms = cpu_ms() - cpu_start;

  int status = 0;
  if (!options.screenshot.empty()) {
    settle(20);
    status = window->grab().save(QString::fromStdString(options.screenshot)) ? 0 : 1;
  } else {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "rows per table: %d\nbare read of the same rows (best of 3): %.0f ms, %.0f ms CPU\nconstruct + load: %lld ms\n"
        "shown and painted: %lld ms, %.0f ms CPU\nshown / bare read: %.2f (CPU: %.2f)\npeak RSS: %.1f MB\n",
        options.rows, bare.wall_ms, bare.cpu_ms, static_cast<long long>(constructed_ms),
        static_cast<long long>(shown_ms), shown_cpu_ms, double(shown_ms) / std::max(bare.wall_ms, 1.0),
        shown_cpu_ms / std::max(bare.cpu_ms, 1.0), double(usage.ru_maxrss) / 1024.0);
    std::fflush(stdout);
    report_rows_in(*window, timer);
    report_counts_in(*window, timer);
    report_table_work(*window);
    report_arriving_scan(*window);
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak RSS after the table work: %.1f MB\n", double(usage.ru_maxrss) / 1024.0);
  }
  window.reset();
  if (temporary) std::filesystem::remove_all(options.dir);
  return status;
}
