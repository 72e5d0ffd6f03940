// The directory tab end to end: a loopback directory page in headless Chromium, loopback company
// websites for the enrichment, the real worker and store.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <fstream>
#include <iterator>

#include "support/child_processes.h"
#include "support/loopback_server.h"
#include "ui/directory_tab.h"
#include "window_fixture.h"

namespace ft::test {
namespace {

using namespace std::chrono_literals;

constexpr int JOB_DEADLINE_MS = 120'000;
constexpr int CUSTOM_URL_INDEX = 3;

std::string fixture(const std::string& name) {
  std::ifstream in(std::filesystem::path(FT_TEST_DATA_DIR) / "directory" / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string replaced(std::string text, const std::string& placeholder, const std::string& value) {
  for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
  return text;
}

// Columns are counted from the first after the outcome that leads each table.
QStringList column_texts(const QAbstractItemView* view, int column) {
  QStringList texts;
  for (int row = 0; row < view->model()->rowCount(); ++row)
    texts << view->model()->index(row, column + 1).data().toString();
  return texts;
}

JobSettings loopback_settings() {
  JobSettings job_settings;
  job_settings.directory.pacing = fast_harvest_pacing();
  job_settings.directory.pacing.navigation_timeout = 30s;
  job_settings.directory.pacing.robots.connect_timeout = 3000ms;
  job_settings.directory.pacing.robots.read_timeout = 3000ms;
  return job_settings;
}

class DirectoryScanTab : public WindowTest {
 protected:
  void SetUp() override {
    acme_.page("/", "<p>Write to sales@acme.test or hello@acme.test</p><a href='/contact'>Contact</a>");
    acme_.page("/contact", "<p>Call +44 20 7946 0199</p>");
    acme_.start();
    // The company websites live on another host name than the directory, as they would.
    const std::string quiet_website = "http://localhost:" + std::to_string(closed_loopback_port()) + "/";
    const std::string list_page = replaced(replaced(fixture("agencies_with_websites.html"), "{{ACME}}", acme_website()),
                                           "{{QUIET}}", quiet_website);
    directory_.page("/list", list_page);
    // Answers only once the test lets it, so a stop can arrive while the page is being harvested.
    directory_.server().Get("/held", [this, list_page](const httplib::Request&, httplib::Response& response) {
      while (!released_ && !directory_.stopping()) std::this_thread::sleep_for(10ms);
      response.set_content(list_page, "text/html");
    });
    directory_.start();
    open_window(loopback_settings());
    status_ = window_->findChild<QLabel*>("directory_status");
    table_ = window_->findChild<QAbstractItemView*>("directory_table");
  }

  void TearDown() override {
    released_ = true;
    EXPECT_TRUE(children_left_after_a_grace().empty()) << "a browser outlived the directory scan";
  }

  std::string acme_website() const { return "http://localhost:" + std::to_string(acme_.port()) + "/"; }

  template <class Widget = QWidget>
  Widget* widget(const char* name) const {
    return window_->findChild<Widget*>(name);
  }

  void choose_custom_url(const QString& url) {
    widget<QComboBox>("directory_source")->setCurrentIndex(CUSTOM_URL_INDEX);
    widget<QLineEdit>("directory_url")->setText(url);
  }

  void click_start() { QTest::mouseClick(widget<QPushButton>("directory_btn"), Qt::LeftButton); }

  // The done handler has run once Start Directory Scan is enabled again.
  bool wait_for_scan_end() const {
    return QTest::qWaitFor([this] { return widget("directory_btn")->isEnabled(); }, JOB_DEADLINE_MS);
  }

  LoopbackServer acme_;
  LoopbackServer directory_;
  std::atomic<bool> released_{false};
  QLabel* status_ = nullptr;
  QAbstractItemView* table_ = nullptr;
};

TEST_F(DirectoryScanTab, HarvestsEnrichesSavesAndShowsEveryListingOfAPastedPage) {
  choose_custom_url("  " + QString::fromStdString(directory_.url("/list")) + "  ");
  widget<QLineEdit>("directory_keyword")->setText("  web agencies ");
  QSignalSpy progress(widget<QProgressBar>("directory_progress"), &QProgressBar::valueChanged);

  auto* run_outcomes = widget<QLabel>("directory_table_run_outcomes");
  EXPECT_TRUE(run_outcomes->isHidden()) << "no run yet";
  click_start();
  EXPECT_EQ(status_->text(), "Preparing directory scan...");
  EXPECT_FALSE(run_outcomes->isHidden());
  for (const char* name :
       {"directory_btn", "directory_url", "directory_source", "directory_country", "directory_keyword"}) {
    EXPECT_FALSE(widget(name)->isEnabled()) << name;
  }
  EXPECT_TRUE(widget("directory_stop")->isEnabled());
  // The run took its inputs at the start; a change now does not reach it.
  widget<QCheckBox>("directory_enrich")->setChecked(false);
  ASSERT_TRUE(wait_for_scan_end());

  EXPECT_EQ(status_->text(), "Directory scan completed: 3/3.");
  // The card showed Acme's e-mail; the other two only what a listing holds.
  EXPECT_EQ(run_outcomes->text(), "This run: 1 enriched, 2 saved");
  std::vector<int> values;
  for (const auto& arguments : progress) values.push_back(arguments.at(0).toInt());
  EXPECT_EQ(values, (std::vector<int>{33, 66, 100}));
  EXPECT_FALSE(widget("directory_stop")->isEnabled());
  EXPECT_TRUE(widget("directory_keyword")->isEnabled());
  EXPECT_FALSE(widget<QLineEdit>("directory_url")->isReadOnly());

  EXPECT_EQ(column_texts(table_, 0), QStringList({"Acme Digital", "Quiet Works", "Profile Only Studio"}));
  // The card's address keeps its place ahead of the website's; the website adds its contact page.
  EXPECT_EQ(column_texts(table_, 6)[0], "sales@acme.test, hello@acme.test");
  EXPECT_EQ(column_texts(table_, 7)[0], QString::fromStdString(acme_website() + "contact"));
  // The quiet website cannot be reached, but its card showed a phone; the last card names no website.
  EXPECT_EQ(column_texts(table_, 10), QStringList({"Contacts found", "Contacts found", "Directory listing extracted"}));
  const auto stored = window_->db().get_directory_leads();
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored.back().text("keyword"), "web agencies");

  QTest::mouseClick(widget<QPushButton>("directory_csv"), Qt::LeftButton);
  ASSERT_EQ(desktop_.last_box().title, "Export complete");
  std::ifstream exported(desktop_.last_box().text.mid(10).toStdString());
  const std::string csv(std::istreambuf_iterator<char>(exported), {});
  for (const char* name : {"Acme Digital", "Quiet Works", "Profile Only Studio"}) {
    EXPECT_NE(csv.find(name), std::string::npos) << name;
  }
}

// A listing harvested again keeps its provider and source id, so it updates its stored row and its
// line rather than adding either.
TEST_F(DirectoryScanTab, TheSameScanTwiceKeepsOneRowAndOneLinePerListing) {
  choose_custom_url(QString::fromStdString(directory_.url("/list")));
  widget<QCheckBox>("directory_enrich")->setChecked(false);
  click_start();
  ASSERT_TRUE(wait_for_scan_end());
  const auto first_run = window_->db().get_directory_leads();
  ASSERT_EQ(first_run.size(), 3u);

  click_start();
  ASSERT_TRUE(wait_for_scan_end());
  EXPECT_EQ(status_->text(), "Directory scan completed: 3/3.");
  const auto second_run = window_->db().get_directory_leads();
  ASSERT_EQ(second_run.size(), 3u);
  for (std::size_t row = 0; row < 3; ++row) {
    EXPECT_EQ(second_run[row].text("source_id"), first_run[row].text("source_id"));
    EXPECT_EQ(second_run[row].text("id"), first_run[row].text("id"));
  }
  EXPECT_EQ(column_texts(table_, 0), QStringList({"Acme Digital", "Quiet Works", "Profile Only Studio"}));
  // Rows stored again in their place count for the run that stored them; the table holds them once.
  EXPECT_EQ(widget<QLabel>("directory_table_run_outcomes")->text(), "This run: 1 enriched, 2 saved");
  EXPECT_EQ(widget<QLabel>("directory_table_outcomes")->text(), "1 enriched, 2 saved");
}

TEST_F(DirectoryScanTab, AStopDuringTheHarvestEndsBeforeTheFirstRowAndSavesNothing) {
  choose_custom_url(QString::fromStdString(directory_.url("/held")));
  click_start();
  // robots.txt, then the page itself: the harvest is waiting for the page.
  ASSERT_TRUE(QTest::qWaitFor([this] { return directory_.request_count() >= 2; }, JOB_DEADLINE_MS));

  desktop_.boxes.clear();
  window_->directory_tab().start_directory_scan();
  ASSERT_EQ(desktop_.boxes.size(), 1u);
  EXPECT_EQ(desktop_.last_box().title, "Already running");
  EXPECT_EQ(desktop_.last_box().text, "A directory scan is already running.");

  QTest::mouseClick(widget<QPushButton>("directory_stop"), Qt::LeftButton);
  EXPECT_EQ(status_->text(), "Stop requested. Waiting for the current request to finish...");
  EXPECT_FALSE(widget("directory_stop")->isEnabled());
  EXPECT_FALSE(widget("directory_btn")->isEnabled());
  released_ = true;
  ASSERT_TRUE(wait_for_scan_end());

  EXPECT_TRUE(QRegularExpression(R"(^Directory scan stopped after 0/(\d+)\. Directory scan completed: 0/\1\.$)")
                  .match(status_->text())
                  .hasMatch())
      << status_->text().toStdString();
  EXPECT_EQ(widget<QProgressBar>("directory_progress")->value(), 0);
  EXPECT_EQ(window_->directory_tab().row_count(), 0);
  EXPECT_TRUE(window_->db().get_directory_leads().empty());
}

TEST_F(DirectoryScanTab, SelectionsThatGiveNoAddressAreRefusedAndAnUnusableOneEndsNotStarted) {
  // An empty pasted address.
  choose_custom_url("   ");
  click_start();
  ASSERT_EQ(desktop_.boxes.size(), 1u);
  EXPECT_EQ(desktop_.last_box().kind, "warning");
  EXPECT_EQ(desktop_.last_box().title, "Missing URL");
  EXPECT_EQ(desktop_.last_box().text, "Paste a public directory results URL.");
  EXPECT_TRUE(widget("directory_btn")->isEnabled());

  // A keyword the catalogue does not know: the box repeats what the status label says.
  widget<QComboBox>("directory_source")->setCurrentIndex(0);
  widget<QLineEdit>("directory_keyword")->setText("underwater basket weaving");
  const QString refusal = status_->text();
  click_start();
  ASSERT_EQ(desktop_.boxes.size(), 2u);
  EXPECT_EQ(desktop_.last_box().title, "Unsupported selection");
  EXPECT_EQ(desktop_.last_box().text, refusal);
  EXPECT_TRUE(widget("directory_btn")->isEnabled());
  EXPECT_TRUE(widget<QLineEdit>("directory_url")->text().isEmpty());

  // An address that is no web address starts the worker, which ends at once without a row.
  choose_custom_url("not a directory");
  click_start();
  ASSERT_TRUE(wait_for_scan_end());
  EXPECT_EQ(status_->text(), "Directory scan not started: Enter a valid HTTP or HTTPS directory URL.");
  EXPECT_EQ(desktop_.boxes.size(), 2u);
  EXPECT_TRUE(window_->db().get_directory_leads().empty());
}

}  // namespace
}  // namespace ft::test
