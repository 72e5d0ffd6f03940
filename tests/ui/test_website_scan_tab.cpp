// The website tab end to end: a list file, real sites on loopback, the real worker and store.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

#include "jobs/website_scan_run.h"
#include "store/sqlite_run_queue.h"
#include "support/loopback_server.h"
#include "ui/website_tab.h"
#include "window_fixture.h"

namespace ft::test {
namespace {

// Drives the website tab through its buttons and path field, and checks labels, table rows,
// message boxes, stored scans and exported text. The sites are loopback servers, some of which
// hold their answer until the test releases it, so a stop, close or export can be made to land in
// the middle of a scan. The usual order is upload, click, wait on a button's enabled state, then
// check. Waiting serves the event loop, which lets results from the worker reach the widgets. The
// deadline is an upper bound: a wait returns as soon as its condition holds.
constexpr int JOB_DEADLINE_MS = 90'000;

// Reads through the model, so the texts come in row order and rows scrolled out of sight are
// included. An empty table gives an empty list.
QStringList column_texts(const QAbstractItemView* view, int column) {
  QStringList texts;
  for (int row = 0; row < view->model()->rowCount(); ++row)
    texts << view->model()->index(row, column).data().toString();
  return texts;
}

// Takes the first argument of every recorded emission, which for valueChanged is the new value.
// The bar emits on a change, so setting the value it already has leaves no entry.
std::vector<int> progress_values(const QSignalSpy& spy) {
  std::vector<int> values;
  for (const auto& arguments : spy) values.push_back(arguments.at(0).toInt());
  return values;
}

// A site whose home page answers only when the test lets it, so a scan can be caught mid-site.
class HeldSite {
 public:
  // The home page links to a contact page, which gives a scan a further page to fetch after the
  // held one. A stop set during the hold can therefore be seen to take effect between two pages of
  // the same site.
  HeldSite() {
    server_.server().Get("/", [this](const httplib::Request&, httplib::Response& response) {
      // Set before the wait, so once entered() is true the request is known to be in progress and
      // unanswered.
      entered_ = true;
      while (!released_ && !server_.stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      // After release() the flag stays set, so later requests to the same site are answered at
      // once. The check on stopping() in the loop above lets the server shut down even if a test
      // ends without releasing it.
      response.set_content("<p>held@site.test</p><a href='/contact'>Contact</a>", "text/html");
    });
    server_.page("/contact", "<p>+44 20 7946 0000</p>");
    server_.start();
  }
  std::string url() const { return server_.url("/"); }
  bool entered() const { return entered_; }
  void release() { released_ = true; }

 private:
  LoopbackServer server_;
  // Both flags are atomic because the handler runs on a server thread while the test reads and
  // sets them from its own.
  std::atomic<bool> entered_{false};
  std::atomic<bool> released_{false};
};

class WebsiteScanTab : public WindowTest {
 protected:
  // The sites listen before the window opens, so their addresses are ready for the list files. The
  // widgets are looked up by object name and belong to the window: status_ and table_ must not be
  // used once window_ is reset.
  void SetUp() override {
    agency_.serve_folder(std::filesystem::path(FT_TEST_DATA_DIR) / "sites" / "agency");
    agency_.start();
    plain_.serve_folder(std::filesystem::path(FT_TEST_DATA_DIR) / "sites" / "plain");
    plain_.start();
    open_window();
    status_ = window_->findChild<QLabel*>("scan_log");
    table_ = window_->findChild<QAbstractItemView*>("scan_table");
  }

  // Writing to a name already used replaces the old content. The stream closes as the function
  // returns, so the caller gets the path of a complete file.
  QString write_list(const std::string& name, const std::vector<std::string>& lines) {
    std::ofstream out(base_dir() / name);
    for (const auto& line : lines) out << line << '\n';
    return QString::fromStdString((base_dir() / name).string());
  }

  QPushButton* button(const char* name) const { return window_->findChild<QPushButton*>(name); }
  void click(const char* name) { QTest::mouseClick(button(name), Qt::LeftButton); }

  // Picks the list and waits until the tab has read it.
  void upload(const QString& path) {
    // The scripted desktop hands this path to the tab in place of a file dialog, so it has to be
    // set before the click.
    desktop_.next_file_name = path;
    click("upload_btn");
    // Works because the click itself disables the button; otherwise the wait would be over before
    // reading began. ASSERT_TRUE returns without a value on failure, so this helper must be void.
    ASSERT_TRUE(QTest::qWaitFor([this] { return button("upload_btn")->isEnabled(); }, JOB_DEADLINE_MS));
  }

  // The done handler has run once Start Scan is enabled again.
  bool wait_for_scan_end() {
    // Returns a bool rather than asserting, so that a timeout ends the calling test and not just
    // this helper. It relies on the start having disabled the button already.
    return QTest::qWaitFor([this] { return button("scan_btn")->isEnabled(); }, JOB_DEADLINE_MS);
  }

  // Members of this class are destroyed before the window held by the base class, so a test that
  // starts a scan lets it end before returning.
  LoopbackServer agency_;
  LoopbackServer plain_;
  QLabel* status_ = nullptr;
  QAbstractItemView* table_ = nullptr;
};

TEST_F(WebsiteScanTab, ScansTheListIntoTheTableAndTheStoreAndUpdatesRowsInPlaceOnARescan) {
  // Nothing listens on this port, so the third website fails to connect. It still counts towards
  // 3/3, gets a table row and is stored.
  const std::string refused = "http://127.0.0.1:" + std::to_string(closed_loopback_port()) + "/";
  upload(write_list("sites.txt", {agency_.url("/"), plain_.url("/"), refused}));
  ASSERT_EQ(status_->text(), "Ready to scan 3 unique websites.");
  // Created after the upload, so it records the scan's progress alone.
  QSignalSpy progress(window_->findChild<QProgressBar*>("scan_progress"), &QProgressBar::valueChanged);

  click("scan_btn");
  // No events are served between the click and these checks, so they see what the click handler
  // set directly, before any result from the worker is handled.
  EXPECT_EQ(status_->text(), "Starting scan of 3 websites...");
  EXPECT_FALSE(button("scan_btn")->isEnabled());
  EXPECT_FALSE(button("upload_btn")->isEnabled());
  EXPECT_TRUE(button("scan_stop")->isEnabled());
  EXPECT_TRUE(button("scan_csv")->isEnabled());
  ASSERT_TRUE(wait_for_scan_end());

  EXPECT_EQ(status_->text(), "Website scan completed: 3/3.");
  // Percentages are cut to whole numbers: 1 of 3 gives 33, 2 of 3 gives 66, 3 of 3 gives 100.
  // There is no leading 0 because the bar already stood there.
  EXPECT_EQ(progress_values(progress), (std::vector<int>{33, 66, 100}));
  EXPECT_FALSE(button("scan_stop")->isEnabled());
  EXPECT_TRUE(button("upload_btn")->isEnabled());
  // Rows follow the order of the list because the sites are scanned one at a time here.
  EXPECT_EQ(column_texts(table_, 0),
            QStringList({QString::fromStdString(agency_.url("/")), QString::fromStdString(plain_.url("/")),
                         QString::fromStdString(refused)}));
  const QStringList statuses = column_texts(table_, 5);
  EXPECT_TRUE(statuses[0].startsWith("Contacts found (") && statuses[0].endsWith(" pages scanned)"))
      << statuses[0].toStdString();
  EXPECT_TRUE(column_texts(table_, 1)[0].contains("a@agency.test"));
  EXPECT_TRUE(column_texts(table_, 2)[0].contains("555 010 0199"));
  EXPECT_TRUE(statuses[2].startsWith("Failed: ")) << statuses[2].toStdString();
  EXPECT_EQ(window_->db().get_scans().size(), 3u);

  // The same list again: each website keeps its one line and its one stored row.
  progress.clear();
  click("scan_btn");
  ASSERT_TRUE(wait_for_scan_end());
  // The bar stood at 100 from the first scan, so going back to the start is now a change and 0 is
  // recorded as well.
  EXPECT_EQ(progress_values(progress), (std::vector<int>{0, 33, 66, 100}));
  EXPECT_EQ(window_->website_tab().row_count(), 3);
  EXPECT_EQ(column_texts(table_, 5), statuses);
  EXPECT_EQ(window_->db().get_scans().size(), 3u);

  click("scan_csv");
  ASSERT_EQ(desktop_.last_box().title, "Export complete");
  // The box text has ten characters ahead of the path of the exported file; mid(10) drops them.
  std::ifstream exported(desktop_.last_box().text.mid(10).toStdString());
  const std::string csv(std::istreambuf_iterator<char>(exported), {});
  for (const auto& website : {agency_.url("/"), plain_.url("/"), refused}) {
    EXPECT_NE(csv.find(website), std::string::npos) << website;
  }
}

TEST_F(WebsiteScanTab, AStopLetsTheWebsiteInHandFinishAndTheNextStartRunsAgain) {
  HeldSite held;
  // The held site comes first, so the other two have not been started when the stop arrives.
  upload(write_list("held.txt", {held.url(), agency_.url("/"), plain_.url("/")}));
  click("scan_btn");
  // Without this wait the stop could arrive before the worker had asked for the page, and the
  // counts below would depend on timing.
  ASSERT_TRUE(QTest::qWaitFor([&held] { return held.entered(); }, JOB_DEADLINE_MS));

  // A second start while the first runs changes nothing but shows the box.
  desktop_.boxes.clear();
  // Called directly because the button is disabled during a scan and a click on it would do
  // nothing.
  window_->website_tab().start_scan();
  ASSERT_EQ(desktop_.boxes.size(), 1u);
  EXPECT_EQ(desktop_.last_box().kind, "information");
  EXPECT_EQ(desktop_.last_box().title, "Already running");
  EXPECT_EQ(desktop_.last_box().text, "A website scan is already running.");

  click("scan_stop");
  EXPECT_EQ(status_->text(), "Stop requested. Waiting for the current website request to finish...");
  EXPECT_FALSE(button("scan_stop")->isEnabled());
  EXPECT_FALSE(button("scan_btn")->isEnabled());
  // The flag must be set before the release: the worker is then sure to find it when the home page
  // comes back.
  EXPECT_TRUE(window_->scan_stop_event().is_set());
  held.release();
  ASSERT_TRUE(wait_for_scan_end());

  EXPECT_EQ(status_->text(), "Website scan stopped after 1/3. Website scan completed: 1/3.");
  // The website in hand counts as finished: 1 of 3 is 33, and the bar stays there instead of
  // jumping to 100.
  EXPECT_EQ(window_->findChild<QProgressBar*>("scan_progress")->value(), 33);
  ASSERT_EQ(window_->website_tab().row_count(), 1);
  // The held site's home page was read; the stop came before its contact page.
  EXPECT_EQ(column_texts(table_, 1), QStringList({"held@site.test"}));
  EXPECT_EQ(column_texts(table_, 5), QStringList({"Stopped (1 page scanned)"}));
  // A website cut short by the stop is still saved, with the contacts found up to then.
  EXPECT_EQ(window_->db().get_scans().size(), 1u);

  // The stop flag is cleared at every start.
  upload(write_list("plain.txt", {plain_.url("/")}));
  click("scan_btn");
  EXPECT_EQ(status_->text(), "Starting scan of 1 website...");
  ASSERT_TRUE(wait_for_scan_end());
  EXPECT_EQ(status_->text(), "Website scan completed: 1/1.");
  // The flag was left set by the stopped scan, so finding it clear shows that the second start
  // reset it.
  EXPECT_FALSE(window_->scan_stop_event().is_set());
}

TEST_F(WebsiteScanTab, ParallelSitesScansThatManyWebsitesAtOnceAndAStopLetsThemAllFinish) {
  auto* parallel_sites = window_->findChild<QSpinBox*>("parallel_sites");
  ASSERT_NE(parallel_sites, nullptr);
  EXPECT_EQ(parallel_sites->value(), 1);
  EXPECT_EQ(parallel_sites->minimum(), 1);
  EXPECT_EQ(parallel_sites->maximum(), 32);
  parallel_sites->setFocus();
  // Each key press raises the value by one: 1, 2, 3.
  QTest::keyClick(parallel_sites, Qt::Key_Up);
  QTest::keyClick(parallel_sites, Qt::Key_Up);
  // Must hold before going on, since with fewer than three sites in parallel the wait for all
  // three held pages would run into the deadline.
  ASSERT_EQ(parallel_sites->value(), 3);

  HeldSite first, second, third;
  // Four websites for three places, so the last one is still waiting its turn when the stop comes
  // and never gets a row.
  upload(write_list("held.txt", {first.url(), second.url(), third.url(), plain_.url("/")}));
  QSignalSpy progress(window_->findChild<QProgressBar*>("scan_progress"), &QProgressBar::valueChanged);
  click("scan_btn");
  // Three home pages are being read together, none of them answered yet.
  ASSERT_TRUE(QTest::qWaitFor([&] { return first.entered() && second.entered() && third.entered(); }, JOB_DEADLINE_MS));
  // A row is added when a website is finished, not when it is started.
  EXPECT_EQ(window_->website_tab().row_count(), 0);

  click("scan_stop");
  EXPECT_EQ(status_->text(), "Stop requested. Waiting for the current website request to finish...");
  first.release();
  second.release();
  third.release();
  ASSERT_TRUE(wait_for_scan_end());

  EXPECT_EQ(status_->text(), "Website scan stopped after 3/4. Website scan completed: 3/4.");
  // With four websites in the list each finished one adds 25; the fourth was never scanned, so 100
  // is not reached.
  EXPECT_EQ(progress_values(progress), (std::vector<int>{25, 50, 75}));
  ASSERT_EQ(window_->website_tab().row_count(), 3);
  // Sites released together may finish in any order, so both lists are sorted before they are
  // compared.
  QStringList websites = column_texts(table_, 0);
  websites.sort();
  QStringList held = {QString::fromStdString(first.url()), QString::fromStdString(second.url()),
                      QString::fromStdString(third.url())};
  held.sort();
  EXPECT_EQ(websites, held);
  EXPECT_EQ(column_texts(table_, 5), QStringList(3, "Stopped (1 page scanned)"));
  EXPECT_EQ(window_->db().get_scans().size(), 3u);
}

TEST_F(WebsiteScanTab, ClosingTheWindowDuringAScanAsksFirst) {
  HeldSite held;
  upload(write_list("held.txt", {held.url()}));
  click("scan_btn");
  ASSERT_TRUE(QTest::qWaitFor([&held] { return held.entered(); }, JOB_DEADLINE_MS));
  // A "no" makes the window ignore the close, so close() returns false and the stop flag stays
  // untouched.
  desktop_.answer_yes = false;
  EXPECT_FALSE(window_->close());
  EXPECT_EQ(desktop_.last_box().kind, "question");
  EXPECT_EQ(desktop_.last_box().title, "Job still running");
  EXPECT_FALSE(window_->scan_stop_event().is_set()) << "the scan goes on";

  desktop_.answer_yes = true;
  // Succeeds while the page is still held. The fixture owns the window, so its widgets remain
  // usable after closing and the end of the scan can still be awaited.
  EXPECT_TRUE(window_->close());
  EXPECT_TRUE(window_->scan_stop_event().is_set());
  held.release();
  ASSERT_TRUE(wait_for_scan_end());
  // With no job running, closing asks nothing.
  desktop_.boxes.clear();
  EXPECT_TRUE(window_->close());
  EXPECT_TRUE(desktop_.boxes.empty());
}

TEST_F(WebsiteScanTab, AnExportDuringAScanWritesTheRowsStoredSoFarAndTheScanGoesOn) {
  HeldSite held;
  // Order matters: with one site at a time, the held site being entered means the agency site
  // before it is already finished.
  upload(write_list("sites.txt", {agency_.url("/"), held.url(), plain_.url("/")}));
  click("scan_btn");
  ASSERT_TRUE(QTest::qWaitFor([&held] { return held.entered(); }, JOB_DEADLINE_MS));

  // Uses EXPECT because the lambda returns a string, and ASSERT would need a void return.
  const auto export_text = [this] {
    click("scan_csv");
    EXPECT_EQ(desktop_.last_box().title, "Export complete") << desktop_.last_box().text.toStdString();
    std::ifstream exported(desktop_.last_box().text.mid(10).toStdString());
    return std::string(std::istreambuf_iterator<char>(exported), {});
  };
  const std::string during = export_text();
  EXPECT_NE(during.find(agency_.url("/")), std::string::npos) << during;
  // The held website has no stored row yet, so it must be absent, while the agency row must be
  // present.
  EXPECT_EQ(during.find(held.url()), std::string::npos) << during;
  EXPECT_FALSE(button("scan_btn")->isEnabled());

  held.release();
  ASSERT_TRUE(wait_for_scan_end());
  EXPECT_EQ(status_->text(), "Website scan completed: 3/3.");
  const std::string after = export_text();
  for (const auto& website : {agency_.url("/"), held.url(), plain_.url("/")}) {
    EXPECT_NE(after.find(website), std::string::npos) << website;
  }
}

TEST_F(WebsiteScanTab, ALargeListIsReadInTheBackgroundWhileTheWindowStaysResponsive) {
  constexpr int SITES = 50'000;
  {
    // The inner scope closes the stream, so the whole list is on disk before the tab starts to
    // read it.
    std::ofstream out(base_dir() / "large.txt");
    for (int i = 0; i < SITES; ++i) out << "site-" << i << ".example\n";
  }
  desktop_.next_file_name = QString::fromStdString((base_dir() / "large.txt").string());
  // Clicks directly instead of calling upload(), which would wait until reading is over and miss
  // the state checked here.
  click("upload_btn");
  EXPECT_EQ(window_->findChild<QLineEdit*>("website_file")->text(), desktop_.next_file_name);
  EXPECT_EQ(status_->text(), "Reading large.txt...");
  EXPECT_FALSE(button("scan_btn")->isEnabled());
  EXPECT_FALSE(button("upload_btn")->isEnabled());
  EXPECT_FALSE(button("scan_stop")->isEnabled());
  EXPECT_TRUE(button("scan_csv")->isEnabled());

  bool served_while_reading = false;
  // The timer fires the next time events are served. If the list were read inside the click
  // handler, the label would already have moved on and the flag would stay false. Passing the
  // window as context drops the timer should the window go first.
  QTimer::singleShot(0, window_.get(), [&] { served_while_reading = status_->text() == "Reading large.txt..."; });
  ASSERT_TRUE(QTest::qWaitFor([this] { return button("scan_btn")->isEnabled(); }, JOB_DEADLINE_MS));
  EXPECT_TRUE(served_while_reading) << "the window handled no event while the list was read";
  EXPECT_EQ(status_->text(), "Ready to scan 50000 unique websites.");
  EXPECT_TRUE(button("upload_btn")->isEnabled());
}

TEST_F(WebsiteScanTab, StartScanScansTheListReadAtPickTimeAndReadsATypedPathFirst) {
  const QString picked = write_list("picked.txt", {agency_.url("/")});
  upload(picked);
  // The scan below still goes to the agency site, which shows that Start Scan uses the list held
  // in memory when the path has not changed since the pick.
  write_list("picked.txt", {plain_.url("/")});  // changed after the pick: not read again
  click("scan_btn");
  EXPECT_EQ(status_->text(), "Starting scan of 1 website...");
  ASSERT_TRUE(wait_for_scan_end());
  EXPECT_EQ(column_texts(table_, 0), QStringList({QString::fromStdString(agency_.url("/"))}));

  // A path typed with blanks around it, never picked, is read when the scan starts.
  const QString typed = write_list("typed.txt", {plain_.url("/")});
  // The blanks are trimmed before the path is used, as the plain file name in the status shows.
  window_->findChild<QLineEdit*>("website_file")->setText("  " + typed + " ");
  click("scan_btn");
  EXPECT_EQ(status_->text(), "Reading typed.txt...");
  EXPECT_FALSE(button("scan_btn")->isEnabled());
  // Start Scan stays disabled from the reading through to the end of the scan that follows, so a
  // single wait covers both.
  ASSERT_TRUE(wait_for_scan_end());
  EXPECT_EQ(status_->text(), "Website scan completed: 1/1.");
  EXPECT_TRUE(desktop_.boxes.empty());
  // The row of the earlier scan is kept, and the new website is added below it.
  EXPECT_EQ(column_texts(table_, 0),
            QStringList({QString::fromStdString(agency_.url("/")), QString::fromStdString(plain_.url("/"))}));
}

TEST_F(WebsiteScanTab, AListThatCannotBeScannedIsRefusedWithAWarningAndNothingStarts) {
  struct Case {
    const char* name;
    QString path;
    QString title;
    QString text;
    QString status;
  };
  // The first path is never created; the other two files are written while this array is being
  // built. The header words are dropped as non-addresses, so that file reads without error but
  // holds 0 websites, which leads to a different warning from the two unreadable ones.
  const Case cases[] = {
      {"missing file", QString::fromStdString((base_dir() / "gone.txt").string()), "Could not read file",
       "Select an existing website list file.", "Could not read this file: Select an existing website list file."},
      {"unsupported type", write_list("list.pdf", {"a.example"}), "Could not read file",
       "Supported file types are TXT, CSV, XLSX, and XLS.",
       "Could not read this file: Supported file types are TXT, CSV, XLSX, and XLS."},
      {"only header words", write_list("header.txt", {"website", "url"}), "No websites",
       "The selected file does not contain valid website addresses.", "Ready to scan 0 unique websites."},
  };
  // Picked, the list is read at once; typed, it is read when Start Scan is pressed.
  for (const bool picked : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (picked ? ", picked" : ", typed"));
      if (picked) {
        upload(c.path);
      } else {
        window_->findChild<QLineEdit*>("website_file")->setText(c.path);
      }
      // Cleared after the upload, so that the count below covers just what Start Scan shows.
      desktop_.boxes.clear();
      click("scan_btn");
      // A typed path is read in the background first, so its warning can come some time after the
      // click.
      ASSERT_TRUE(QTest::qWaitFor([this] { return !desktop_.boxes.empty(); }, JOB_DEADLINE_MS));
      ASSERT_EQ(desktop_.boxes.size(), 1u);
      EXPECT_EQ(desktop_.last_box().kind, "warning");
      EXPECT_EQ(desktop_.last_box().title, c.title);
      EXPECT_EQ(desktop_.last_box().text, c.text);
      EXPECT_EQ(status_->text(), c.status);
      EXPECT_TRUE(button("scan_btn")->isEnabled());
      EXPECT_FALSE(button("scan_stop")->isEnabled());
    }
  }
}

TEST_F(WebsiteScanTab, ClosingTheWindowDuringAScanSetsEveryStopFlagWithoutWaiting) {
  HeldSite held;
  upload(write_list("held.txt", {held.url(), plain_.url("/")}));
  click("scan_btn");
  ASSERT_TRUE(QTest::qWaitFor([&held] { return held.entered(); }, JOB_DEADLINE_MS));
  desktop_.answer_yes = true;  // to "A job is still running. Quit anyway?"
  EXPECT_TRUE(window_->close());
  // Closing sets the flags of the other jobs too, although the website scan is the one running.
  EXPECT_TRUE(window_->maps_stop_event().is_set());
  EXPECT_TRUE(window_->maps_extraction_stop_event().is_set());
  EXPECT_TRUE(window_->scan_stop_event().is_set());
  EXPECT_TRUE(window_->directory_stop_event().is_set());
  // Still in the held request: closing did not wait for the worker.
  EXPECT_FALSE(button("scan_btn")->isEnabled());
  held.release();
  ASSERT_TRUE(wait_for_scan_end());
  // The worker still reports back after the close: the held website completes as 1 of 2, and the
  // stop keeps the second from starting.
  EXPECT_EQ(status_->text(), "Website scan stopped after 1/2. Website scan completed: 1/2.");
}

TEST_F(WebsiteScanTab, ADestroyedWindowWaitsForItsWorkerWhichUsesItsStoreAndSignals) {
  HeldSite held;
  upload(write_list("held.txt", {held.url(), plain_.url("/")}));
  click("scan_btn");
  ASSERT_TRUE(QTest::qWaitFor([&held] { return held.entered(); }, JOB_DEADLINE_MS));
  std::atomic<bool> released{false};
  // The reset below blocks this thread while the window waits for its worker, so the release has
  // to come from another thread.
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Set before the release. The worker cannot finish until the page is answered, so a window
    // that waited for it must find this true; one that did not wait would be gone within the 200
    // ms and find it false.
    released = true;
    held.release();
  });
  window_.reset();
  // EXPECT rather than ASSERT, so that the join below is reached even on failure. Destroying a
  // thread that was not joined would terminate the program, and the thread uses local variables by
  // reference.
  EXPECT_TRUE(released) << "the window was gone while its worker still ran";
  releaser.join();
  // The held website was finished and saved; the stop set on the way out ended the list there.
  EXPECT_EQ(store().get_scans().size(), 1u);
}

// The website cut short by the stop counts as not yet scanned although its home page was read, so
// 1 is done and 2 are left: the held one and the one never started.
TEST_F(WebsiteScanTab, AfterAStopContinueRunScansOnlyTheSitesNotYetDoneAndTheAccountIsShown) {
  EXPECT_TRUE(button("scan_continue")->isHidden());
  EXPECT_TRUE(button("scan_retry")->isHidden());
  HeldSite held;
  upload(write_list("held.txt", {agency_.url("/"), held.url(), plain_.url("/")}));
  click("scan_btn");
  ASSERT_TRUE(QTest::qWaitFor([&held] { return held.entered(); }, JOB_DEADLINE_MS));
  click("scan_stop");
  held.release();
  ASSERT_TRUE(wait_for_scan_end());
  const auto* account = window_->findChild<QLabel*>("scan_account");
  EXPECT_EQ(account->text(),
            "Run 1: 1 website with e-mails, 0 with phones only, 0 with nothing found, 0 failed, 2 not yet scanned.");
  ASSERT_FALSE(button("scan_continue")->isHidden());
  EXPECT_TRUE(button("scan_continue")->isEnabled());
  // Taken once the first scan has ended, so any later increase can only come from the continued
  // run.
  const std::size_t agency_requests = agency_.request_count();

  click("scan_continue");
  EXPECT_EQ(status_->text(), "Continuing run 1: 2 of 3 websites left to scan...");
  EXPECT_FALSE(button("scan_continue")->isEnabled());
  ASSERT_TRUE(wait_for_scan_end());
  // A continued run counts the websites done earlier: 1 before the stop plus 2 now gives 3/3.
  EXPECT_EQ(status_->text(), "Website scan completed: 3/3.");
  EXPECT_EQ(account->text(), "Run 1: 3 websites with e-mails, 0 with phones only, 0 with nothing found, 0 failed.");
  EXPECT_EQ(agency_.request_count(), agency_requests) << "a site already done was fetched again";
  EXPECT_TRUE(button("scan_continue")->isHidden());
  // The held website already had a row from the stopped scan; it is updated in place, so there are
  // three rows and not four.
  EXPECT_EQ(window_->website_tab().row_count(), 3);
}

TEST_F(WebsiteScanTab, RescanFailedScansOnlyTheSitesThatFailed) {
  LoopbackServer flaky;
  std::atomic<int> calls{0};
  flaky.server().Get("/", [&calls](const httplib::Request&, httplib::Response& response) {
    // The first request gets a 503 and later ones a normal page, so the site fails in the first
    // scan and succeeds in the second.
    if (++calls == 1) {
      response.status = 503;
      return response.set_content("busy", "text/plain");
    }
    response.set_content("<p>back@flaky.test</p>", "text/html");
  });
  flaky.start();
  upload(write_list("sites.txt", {plain_.url("/"), flaky.url("/")}));
  click("scan_btn");
  ASSERT_TRUE(wait_for_scan_end());
  const auto* account = window_->findChild<QLabel*>("scan_account");
  EXPECT_EQ(account->text(),
            "Run 1: 1 website with e-mails, 0 with phones only, 0 with nothing found, 1 failed.\n"
            "Failed: 0 could not connect, 0 timed out, 1 HTTP error, 0 not HTML.");
  ASSERT_FALSE(button("scan_retry")->isHidden());
  const std::size_t plain_requests = plain_.request_count();

  click("scan_retry");
  EXPECT_EQ(status_->text(), "Re-scanning the failed websites of run 1...");
  ASSERT_TRUE(wait_for_scan_end());
  // Unlike a continued run, a re-scan counts just the websites it takes up again, hence 1/1, while
  // the account below still covers both websites of run 1.
  EXPECT_EQ(status_->text(), "Website scan completed: 1/1.");
  EXPECT_EQ(account->text(), "Run 1: 2 websites with e-mails, 0 with phones only, 0 with nothing found, 0 failed.");
  EXPECT_EQ(plain_.request_count(), plain_requests);
  EXPECT_TRUE(button("scan_retry")->isHidden());
  // The flaky site was second in the list and keeps that row, now filled with the address found on
  // the second try.
  EXPECT_EQ(column_texts(table_, 1)[1], "back@flaky.test");
}

// Derives from WindowTest directly, so no window is opened in a SetUp and the test can fill the
// store first.
class WebsiteScanTabAtStartUp : public WindowTest {};

TEST_F(WebsiteScanTabAtStartUp, AnUnfinishedRunInTheStoreIsOfferedToContinue) {
  LoopbackServer site;
  site.page("/", "<p>desk@left.test</p>");
  site.start();
  const auto list = base_dir() / "left.txt";
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // run is created.
  std::ofstream(list) << site.url("/") << "\n";
  // Records a run without scanning anything, which leaves its website open, as after a program
  // that ended early. It has to be in the store before open_window() for the button to be offered
  // at start-up.
  create_website_scan_run(SqliteRunQueue(store().path()), list, {site.url("/")}, 1);

  open_window();
  auto* continue_run = window_->findChild<QPushButton*>("scan_continue");
  ASSERT_FALSE(continue_run->isHidden());
  QTest::mouseClick(continue_run, Qt::LeftButton);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return window_->findChild<QPushButton*>("scan_btn")->isEnabled(); }, JOB_DEADLINE_MS));
  EXPECT_EQ(window_->findChild<QLabel*>("scan_log")->text(), "Website scan completed: 1/1.");
  EXPECT_TRUE(continue_run->isHidden());
  EXPECT_EQ(store().get_scans().size(), 1u);
}

}  // namespace
}  // namespace ft::test
