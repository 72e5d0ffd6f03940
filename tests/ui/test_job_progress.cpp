// What a running job's progress bar tells: the extraction count of a map search, and for the
// website and directory scans the count, the elapsed time and the time left, against a clock the
// test moves by hand; the bar shows the usual values at the start and the end.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <fstream>

#include "maps/fixture_map_service.h"
#include "support/child_processes.h"
#include "support/loopback_server.h"
#include "ui/directory_tab.h"
#include "ui/website_tab.h"
#include "window_fixture.h"

namespace ft::test {
namespace {

using namespace std::chrono_literals;

constexpr int JOB_DEADLINE_MS = 120'000;
constexpr int CUSTOM_URL_INDEX = 3;

class JobProgress : public WindowTest {
 protected:
  void TearDown() override {
    released_ = true;
    EXPECT_TRUE(children_left_after_a_grace().empty()) << "a browser outlived its job";
  }

  JobSettings settings_with_test_clock() {
    JobSettings job_settings;
    job_settings.clock = [this] { return now_; };
    job_settings.maps.pacing = MapsPacing::fast();
    job_settings.maps.headless = true;
    job_settings.directory.pacing = fast_harvest_pacing();
    return job_settings;
  }

  // A page that answers only once the test lets it, so a job can be caught on its first item.
  void serve_held_page(LoopbackServer& server, const std::string& path) {
    server.server().Get(path, [this, &server](const httplib::Request&, httplib::Response& response) {
      while (!released_ && !server.stopping()) std::this_thread::sleep_for(10ms);
      response.set_content("<p>held@site.test</p>", "text/html");
    });
    server.start();
  }

  template <class Widget = QWidget>
  Widget* widget(const char* name) const {
    return window_->findChild<Widget*>(name);
  }

  bool wait_until_enabled(const char* button) const {
    return QTest::qWaitFor([this, button] { return widget(button)->isEnabled(); }, JOB_DEADLINE_MS);
  }

  // The bar's text once the timer has caught up with the clock.
  bool bar_reads(const char* bar, const QString& text) const {
    return QTest::qWaitFor([&] { return widget<QProgressBar>(bar)->text() == text; }, 10'000);
  }

  std::chrono::steady_clock::time_point now_ = std::chrono::steady_clock::time_point(1000h);
  std::atomic<bool> released_{false};
};

TEST_F(JobProgress, AMapSearchCountsItsExtractionOnTheBarAndEndsAtAHundred) {
  FixtureMapService service;
  service.search_results({{"/maps/place/One/@1.5,2.5", "/maps/place/Two/@3.5,4.5"}});
  service.place("One", listing_page("One Bakery", "", "+1 555 0101"));
  service.place("Two", listing_page("Two Bakery", "", "+1 555 0202"));
  service.serve_places();
  JobSettings job_settings = settings_with_test_clock();
  job_settings.maps.origin = service.origin();
  open_window(job_settings);
  auto* bar = widget<QProgressBar>("progress");
  // The bar's value and text as each value arrives.
  QStringList shown;
  QObject::connect(bar, &QProgressBar::valueChanged,
                   [&](int value) { shown << QString::number(value) + " " + bar->text(); });

  widget<QLineEdit>("keyword")->setText("bakery");
  widget<QLineEdit>("location")->setText("Leeds");
  QTest::mouseClick(widget<QPushButton>("start_btn"), Qt::LeftButton);
  EXPECT_EQ(bar->text(), "0:00 elapsed");
  ASSERT_TRUE(wait_until_enabled("start_btn"));

  // The first listing begins at 0; the second with one of two done.
  EXPECT_EQ(shown, QStringList({"50 Extracting 2 of 2 \u00B7 0:00 elapsed", "100 100%"}));
}

TEST_F(JobProgress, AWebsiteScanShowsItsCountElapsedTimeAndTimeLeft) {
  LoopbackServer site;
  serve_held_page(site, "/");
  open_window(settings_with_test_clock());
  const auto list = base_dir() / "sites.txt";
  std::ofstream(list) << site.url("/") << "\n";
  widget<QLineEdit>("website_file")->setText(QString::fromStdString(list.string()));
  QTest::mouseClick(widget<QPushButton>("scan_btn"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return site.request_count() >= 1; }, JOB_DEADLINE_MS));

  now_ += 30s;
  EXPECT_TRUE(bar_reads("scan_progress", "0/1 \u00B7 0:30 elapsed"));
  // The worker's progress line as a long list would send it, 24 websites in.
  now_ += 42s;
  Q_EMIT window_->signals().scan_log("Scanning 25/300: https://acme.example/");
  EXPECT_EQ(widget<QProgressBar>("scan_progress")->text(), "24/300 \u00B7 1:12 elapsed \u00B7 about 14 min left");

  released_ = true;
  ASSERT_TRUE(wait_until_enabled("scan_btn"));
  EXPECT_EQ(widget<QProgressBar>("scan_progress")->text(), "100%");
}

TEST_F(JobProgress, ADirectoryScanShowsItsCountElapsedTimeAndTimeLeft) {
  LoopbackServer directory;
  serve_held_page(directory, "/list");
  open_window(settings_with_test_clock());
  widget<QComboBox>("directory_source")->setCurrentIndex(CUSTOM_URL_INDEX);
  widget<QLineEdit>("directory_url")->setText(QString::fromStdString(directory.url("/list")));
  QTest::mouseClick(widget<QPushButton>("directory_btn"), Qt::LeftButton);
  EXPECT_EQ(widget<QProgressBar>("directory_progress")->text(), "0:00 elapsed");

  now_ += 90s;
  Q_EMIT window_->signals().directory_log("Processing 4/10: Acme Plumbing");
  EXPECT_EQ(widget<QProgressBar>("directory_progress")->text(), "3/10 \u00B7 1:30 elapsed \u00B7 about 4 min left");
  now_ += 1h;
  EXPECT_TRUE(bar_reads("directory_progress", "3/10 \u00B7 1:01:30 elapsed \u00B7 about 2 h 24 min left"));

  released_ = true;
  ASSERT_TRUE(wait_until_enabled("directory_btn"));
  EXPECT_EQ(widget<QProgressBar>("directory_progress")->text(), "0%");
}

}  // namespace
}  // namespace ft::test
