// "Cover the whole area" on the Google Leads tab: an area run from the window against a loopback
// map service that holds businesses over an area, in a headless browser.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <fstream>

#include "maps/fixture_map_area.h"
#include "support/child_processes.h"
#include "window_fixture.h"

namespace ft::test {
namespace {

// An upper bound for a real browser run; the waits return as soon as their condition holds.
constexpr int JOB_DEADLINE_MS = 120'000;

// Finds widgets by object name in the open window and checks after each test that no browser
// process is left behind.
class MapsAreaTabTest : public WindowTest {
 protected:
  void TearDown() override { EXPECT_TRUE(children_left_after_a_grace().empty()) << "a browser outlived the run"; }

  // Points the map search at the given loopback origin, with short pauses and no visible browser,
  // so the run needs neither the network nor a display.
  void open_headless_window(const std::string& origin) {
    JobSettings job_settings;
    job_settings.maps.origin = origin;
    job_settings.maps.pacing = MapsPacing::fast();
    job_settings.maps.headless = true;
    open_window(job_settings);
  }

  template <class Widget = QWidget>
  Widget* widget(const char* name) const {
    return window_->findChild<Widget*>(name);
  }

  void click(const char* name) { QTest::mouseClick(widget<QPushButton>(name), Qt::LeftButton); }

  // The stamp "[HH:MM:SS] " is 11 characters long: eight for the time, two brackets and a blank.
  QString last_message() const { return log_lines().back().mid(11); }
};

TEST_F(MapsAreaTabTest, ABoxGivenInsteadOfTheLocationIsCoveredAndTheBarCountsCellsThenListings) {
  // The 12 businesses are spread inside the box entered below, 10 to 10.15 by 20 to 20.5, so a
  // complete run finds each of them.
  FixtureMapArea service(businesses_in(10.01, 20.01, 10.14, 20.49, 12));
  service.serve();
  open_headless_window(service.origin());
  auto* cover = widget<QCheckBox>("cover_area");
  auto* area = widget<QLineEdit>("area");
  auto* max_results = widget<QSpinBox>("max_results");
  EXPECT_FALSE(cover->isChecked());
  EXPECT_FALSE(area->isEnabled());
  EXPECT_EQ(max_results->maximum(), 5000);
  cover->setChecked(true);
  EXPECT_TRUE(area->isEnabled());
  EXPECT_EQ(max_results->maximum(), 50000);
  // Above the single search's bound of 5000 on purpose, so that unticking the box at the end has
  // something to cut back.
  max_results->setValue(20000);

  widget<QLineEdit>("keyword")->setText("bakery");
  widget<QCheckBox>("enrich")->setChecked(false);
  area->setText("10, 20, 10.15, 20.5");
  // What the bar says as each log line arrives.
  QStringList bar_texts;
  // With the window as context the slot runs on the window's thread, where the bar may be read,
  // although the worker emits the signal from another one.
  QObject::connect(&window_->signals(), &Signals::log, window_.get(),
                   [&] { bar_texts << widget<QProgressBar>("progress")->format(); });
  click("start_btn");
  // Start is disabled while a run lasts, so its being enabled again marks the end.
  ASSERT_TRUE(QTest::qWaitFor([this] { return widget("start_btn")->isEnabled(); }, JOB_DEADLINE_MS));

  EXPECT_EQ(last_message(), "Extraction completed. Saved 12 new leads over 2 map cells.");
  auto* table = widget<QAbstractItemView>("leads_table");
  ASSERT_EQ(table->model()->rowCount(), 12);
  EXPECT_EQ(table->model()->index(0, 11).data().toString(), "bakery");
  EXPECT_EQ(table->model()->index(0, 12).data().toString(), "10,20,10.15,20.5");
  // First the cells searched, then the listings opened.
  const auto first_showing = [&](const QString& count) {
    // Gives the position of the first bar text for this count, or -1 if it never appeared. The
    // separator belongs to the match, so "Cell 1 of 2" is not found in "Cell 1 of 20".
    for (qsizetype i = 0; i < bar_texts.size(); ++i) {
      if (bar_texts[i].startsWith(count + " \u00B7 ")) return i;
    }
    return qsizetype{-1};
  };
  const auto first_cell = first_showing("Cell 1 of 2");
  const auto second_cell = first_showing("Cell 2 of 2");
  const auto first_listing = first_showing("Extracting 1 of 12");
  // Checked first because -1, for never shown, would pass the two order checks below.
  EXPECT_GE(first_cell, 0) << bar_texts.join('\n').toStdString();
  EXPECT_LT(first_cell, second_cell);
  EXPECT_LT(second_cell, first_listing);
  EXPECT_GE(first_showing("Extracting 12 of 12"), 0);
  EXPECT_EQ(widget<QProgressBar>("progress")->value(), 100);

  // Unticked, the single search is back, and Max Leads within its own bound.
  cover->setChecked(false);
  EXPECT_FALSE(area->isEnabled());
  // The value of 20000 is pulled down to the restored maximum.
  EXPECT_EQ(max_results->value(), 5000);
}

TEST_F(MapsAreaTabTest, AnAreaThatCannotBeSearchedIsRefusedBeforeTheRunStarts) {
  open_window();
  widget<QCheckBox>("cover_area")->setChecked(true);
  widget<QLineEdit>("keyword")->setText("bakery");
  struct Case {
    QString area;
    QString title;
    QString text_start;
  };
  // Each entry fails for one reason: no area, south 10 above north 9, a radius of zero, words for
  // numbers, and a box that needs too many cells.
  const Case cases[] = {
      {"", "Missing info", "Enter keyword and location."},
      {"10,20,9,21", "Invalid area", "The area's south must lie below its north."},
      {"40.7,-74.0,0", "Invalid area", "Give the radius as a number of kilometres above 0"},
      {"north", "Invalid area", "Give the area as south,west,north,east"},
      {"30,-100,45,-80", "Invalid area", "This area needs 5070 map cells"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.area.toStdString());
    // Emptied each round, so the single box expected below comes from this case.
    desktop_.boxes.clear();
    widget<QLineEdit>("area")->setText(c.area);
    click("start_btn");
    ASSERT_EQ(desktop_.boxes.size(), 1u);
    EXPECT_EQ(desktop_.last_box().kind, "warning");
    EXPECT_EQ(desktop_.last_box().title, c.title);
    EXPECT_TRUE(desktop_.last_box().text.startsWith(c.text_start)) << desktop_.last_box().text.toStdString();
    // The phase and the Start button show that the refusal came before a worker was started.
    EXPECT_EQ(window_->maps_phase(), "idle");
    EXPECT_TRUE(widget("start_btn")->isEnabled());
  }

  // Loaded queries bring their own locations, so they do not go with an area of the operator's own.
  const auto queries = base_dir() / "queries.txt";
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // the tab reads it.
  std::ofstream(queries) << "bakery\tLeeds\nbakery\tYork\n";
  desktop_.next_file_name = QString::fromStdString(queries.string());
  click("load_queries_btn");
  desktop_.boxes.clear();
  // This area alone is valid, being the one covered in the test above, so the refusal comes from
  // combining it with loaded queries.
  widget<QLineEdit>("area")->setText("10,20,10.15,20.5");
  click("start_btn");
  ASSERT_EQ(desktop_.boxes.size(), 1u);
  EXPECT_EQ(desktop_.last_box().title, "Invalid area");
  EXPECT_TRUE(desktop_.last_box().text.startsWith("Loaded queries are each covered"))
      << desktop_.last_box().text.toStdString();
  EXPECT_EQ(window_->maps_phase(), "idle");
}

}  // namespace
}  // namespace ft::test
