// The window picks up where the operator left it: the job inputs and the window's place come back
// after a restart of the window, Resume Last Search resumes the remembered search, and Enter in an
// input field does what the tab's start button does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTest>
#include <fstream>

#include "maps/fixture_map_service.h"
#include "support/child_processes.h"
#include "support/loopback_server.h"
#include "ui/remembered_inputs.h"
#include "window_fixture.h"

namespace ft::test {
namespace {

using namespace std::chrono_literals;

// An upper limit only: the waits return as soon as their condition holds, so the full two minutes
// are spent only on a failure.
constexpr int JOB_DEADLINE_MS = 120'000;
// Positions in the directory_source combo box. They must follow the order of its entries, or the
// tests select a different source.
constexpr int DESIGNRUSH_INDEX = 1;
constexpr int CUSTOM_URL_INDEX = 3;

// Points the map search at the given origin with fast pacing and no visible browser. A restarted
// window needs these settings passed again, because restart falls back to default ones.
JobSettings headless_map_service(const std::string& origin) {
  JobSettings job_settings;
  job_settings.maps.origin = origin;
  job_settings.maps.pacing = MapsPacing::fast();
  job_settings.maps.headless = true;
  return job_settings;
}

// Reaches the window's controls by object name and can reopen the window on the same folders, so a
// test can compare what was entered before with what is shown afterwards.
class RememberedWork : public WindowTest {
 protected:
  // Runs after each test body, so a leftover child process fails the test even when all its own
  // checks passed.
  void TearDown() override { EXPECT_TRUE(children_left_after_a_grace().empty()) << "a browser outlived its job"; }

  template <class Widget = QWidget>
  Widget* widget(const char* name) const {
    // The name and type must both match a child of the current window, since findChild gives null
    // otherwise and callers use the result at once. Pointers obtained here do not outlive restart.
    return window_->findChild<Widget*>(name);
  }

  QString text_of(const char* line_edit) const { return widget<QLineEdit>(line_edit)->text(); }

  // The key event goes straight to the named field, so the field does not need focus first.
  void press_enter_in(const char* line_edit) { QTest::keyClick(widget<QLineEdit>(line_edit), Qt::Key_Return); }

  // The start button being enabled again marks the end of a job. qWaitFor keeps processing events
  // meanwhile, so the window can go on working. It returns at once if the button is already
  // enabled.
  bool wait_until_enabled(const char* button) const {
    return QTest::qWaitFor([this, button] { return widget(button)->isEnabled(); }, JOB_DEADLINE_MS);
  }

  // Closes the window as the operator would, then opens a new one on the same folders.
  void restart(const JobSettings& job_settings = {}) {
    // Closing first lets the window handle its close event, and reset destroys it before the next
    // one opens on the same folders.
    window_->close();
    window_.reset();
    open_window(job_settings);
  }

  // Puts one address on each line. The stream closes on return, so the file is complete before a
  // caller uses the path; a second call overwrites it.
  QString write_list(const std::vector<std::string>& lines) {
    const auto path = base_dir() / "sites.txt";
    std::ofstream out(path);
    for (const auto& line : lines) out << line << '\n';
    return QString::fromStdString(path.string());
  }
};

TEST_F(RememberedWork, InputsAndTheWindowsPlaceComeBackAfterARestart) {
  open_window();
  // The numbers differ from the defaults checked in the next test, such as 40 against 25 and 120
  // against 50, so a default cannot pass for a remembered value.
  widget<QLineEdit>("keyword")->setText("plumber");
  widget<QLineEdit>("location")->setText("Leeds");
  widget<QSpinBox>("max_results")->setValue(40);
  widget<QCheckBox>("enrich")->setChecked(false);
  widget<QLineEdit>("website_file")->setText("/srv/lists/sites.xlsx");
  widget<QSpinBox>("parallel_sites")->setValue(8);
  widget<QComboBox>("directory_source")->setCurrentIndex(DESIGNRUSH_INDEX);
  widget<QComboBox>("directory_country")->setCurrentText("Germany");
  widget<QLineEdit>("directory_keyword")->setText("Web design");
  widget<QSpinBox>("directory_max")->setValue(120);
  window_->resize(1010, 707);
  window_->show();
  auto* splitter = widget<QSplitter>("maps_splitter");
  splitter->setSizes({500, 60});
  // The splitter fits the requested sizes to the space it has, so the sizes it really took are
  // kept for comparison, not {500, 60}.
  const QList<int> drawn = splitter->sizes();
  const QString generated_address = text_of("directory_url");

  restart();
  // Settings must land under the test's own config folder, not among those of whoever runs the
  // tests.
  EXPECT_TRUE(remembered_settings_file().startsWith(QString::fromStdString(config_dir().string())))
      << remembered_settings_file().toStdString();
  EXPECT_EQ(text_of("keyword"), "plumber");
  EXPECT_EQ(text_of("location"), "Leeds");
  EXPECT_EQ(widget<QSpinBox>("max_results")->value(), 40);
  EXPECT_FALSE(widget<QCheckBox>("enrich")->isChecked());
  EXPECT_EQ(text_of("website_file"), "/srv/lists/sites.xlsx");
  EXPECT_EQ(widget<QSpinBox>("parallel_sites")->value(), 8);
  // Shown before the comparison because the splitter gets its real sizes from the layout of a
  // visible window.
  window_->show();
  EXPECT_EQ(widget<QSplitter>("maps_splitter")->sizes(), drawn) << "the line between table and log";
  // The remembered list is offered, not contradicted by the first-run text.
  EXPECT_EQ(widget<QLabel>("scan_log")->text(), "Press Start Scan to scan this list, or Upload File to pick another.");
  EXPECT_EQ(widget<QComboBox>("directory_source")->currentIndex(), DESIGNRUSH_INDEX);
  EXPECT_EQ(widget<QComboBox>("directory_country")->currentText(), "Germany");
  EXPECT_EQ(text_of("directory_keyword"), "Web design");
  EXPECT_EQ(text_of("directory_url"), generated_address);
  EXPECT_EQ(widget<QSpinBox>("directory_max")->value(), 120);
  EXPECT_EQ(window_->size(), QSize(1010, 707));

  // A pasted address is remembered with the custom source.
  widget<QComboBox>("directory_source")->setCurrentIndex(CUSTOM_URL_INDEX);
  widget<QLineEdit>("directory_url")->setText("http://127.0.0.1:9/agencies?page=2");
  restart();
  EXPECT_EQ(widget<QComboBox>("directory_source")->currentIndex(), CUSTOM_URL_INDEX);
  EXPECT_EQ(text_of("directory_url"), "http://127.0.0.1:9/agencies?page=2");
  // The country was last set before the first restart, so it has now survived a second one made
  // with the custom source selected.
  EXPECT_EQ(widget<QComboBox>("directory_country")->currentText(), "Germany");
}

TEST_F(RememberedWork, AWindowWithNothingRememberedOpensAtItsUsualSizeAndDefaults) {
  // A settings file from elsewhere, with values no control takes.
  std::filesystem::create_directories(std::filesystem::path(remembered_settings_file().toStdString()).parent_path());
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // window reads it. The folder is created first because ofstream does not create folders.
  std::ofstream(remembered_settings_file().toStdString())
      << "[inputs]\nmax_results=900000\ndirectory_max=lots\ndirectory_source=yellowpages\n"
         "directory_country=Atlantis\n[window]\ngeometry=@ByteArray(not a geometry)\n";
  open_window();
  EXPECT_EQ(window_->size(), QSize(1250, 780));
  // An out-of-range number falls back to the default: 900000 gives 25, not the largest value the
  // control allows.
  EXPECT_EQ(widget<QSpinBox>("max_results")->value(), 25);
  EXPECT_EQ(widget<QSpinBox>("directory_max")->value(), 50);
  EXPECT_EQ(widget<QComboBox>("directory_source")->currentIndex(), 0);
  EXPECT_EQ(widget<QComboBox>("directory_country")->currentIndex(), 0);
  EXPECT_EQ(text_of("directory_keyword"), "SEO agencies");
}

TEST_F(RememberedWork, EnterInTheResultsAddressStartsTheScanWhoseInputsOutliveTheWindow) {
  open_window();
  widget<QComboBox>("directory_source")->setCurrentIndex(CUSTOM_URL_INDEX);
  widget<QLineEdit>("directory_url")->setText("not a directory");
  widget<QLineEdit>("directory_keyword")->setText("plumbers");
  // The text is no HTTP address, so the scan ends with a refusal in the status label. Even a
  // refused start has to save the inputs.
  press_enter_in("directory_url");
  ASSERT_TRUE(wait_until_enabled("directory_btn"));
  EXPECT_EQ(widget<QLabel>("directory_status")->text(),
            "Directory scan not started: Enter a valid HTTP or HTTPS directory URL.");

  // Inputs are written when a job starts, so they survive a window that never closed.
  window_.reset();
  open_window();
  EXPECT_EQ(widget<QComboBox>("directory_source")->currentIndex(), CUSTOM_URL_INDEX);
  EXPECT_EQ(text_of("directory_url"), "not a directory");
  EXPECT_EQ(text_of("directory_keyword"), "plumbers");
}

TEST_F(RememberedWork, EnterInTheSearchFieldsDoesWhatStartDoes) {
  open_window();
  widget<QLineEdit>("keyword")->setText("plumber");
  press_enter_in("keyword");
  press_enter_in("location");
  // The location is still empty, so each Enter ends in the same message. Two boxes show that both
  // fields trigger the start.
  ASSERT_EQ(desktop_.boxes.size(), 2u);
  for (const auto& box : desktop_.boxes) {
    EXPECT_EQ(box.title, "Missing info");
    EXPECT_EQ(box.text, "Enter keyword and location.");
  }
}

TEST_F(RememberedWork, ATypedListPathIsReadOnLeavingTheFieldAndEnterScansIt) {
  const std::string refused = "http://127.0.0.1:" + std::to_string(closed_loopback_port()) + "/";
  // The addresses differ only in their path, yet count as 2 unique websites, so uniqueness does
  // not go by host alone.
  const QString list = write_list({refused + "a", refused + "b"});
  open_window();
  window_->show();
  // Focus events reach widgets only in an active window, and the step below depends on the field
  // losing focus.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  auto* path_field = widget<QLineEdit>("website_file");
  auto* status = widget<QLabel>("scan_log");

  path_field->setFocus();
  QTest::keyClicks(path_field, list);
  // Moving the focus to the button, without pressing it, makes the window read the list. The empty
  // scan table below confirms that nothing started yet.
  widget<QPushButton>("scan_btn")->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return status->text() == "Ready to scan 2 unique websites."; }, JOB_DEADLINE_MS))
      << status->text().toStdString();
  EXPECT_TRUE(window_->db().get_scans().empty());

  press_enter_in("website_file");
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return status->text().startsWith("Website scan completed: 2/2."); }, JOB_DEADLINE_MS))
      << status->text().toStdString();
  EXPECT_EQ(window_->db().get_scans().size(), 2u);

  restart();
  EXPECT_EQ(text_of("website_file"), list);
}

TEST_F(RememberedWork, ResumeLastSearchAfterARestartResumesTheRememberedSearch) {
  FixtureMapService service;
  service.search_results({{"/maps/place/One/@1.5,2.5"}});
  service.place("One", listing_page("One Bakery", "", "+1 555 0101"));
  service.serve_places();
  open_window(headless_map_service(service.origin()));
  widget<QLineEdit>("keyword")->setText("bakery");
  widget<QLineEdit>("location")->setText("Leeds");
  press_enter_in("location");
  // Shows that Enter really started a job; without this, the wait below could succeed before any
  // work had begun.
  ASSERT_FALSE(widget("start_btn")->isEnabled());
  ASSERT_TRUE(wait_until_enabled("start_btn"));
  ASSERT_EQ(window_->db().get_leads().size(), 1u);

  restart(headless_map_service(service.origin()));
  // Nothing is typed into the new window, so the keyword and location can only come from what was
  // remembered.
  QTest::mouseClick(widget<QPushButton>("resume_btn"), Qt::LeftButton);
  ASSERT_TRUE(wait_until_enabled("start_btn"));
  EXPECT_TRUE(log_lines().filter("Opening Google Maps search directly: bakery Leeds").size() == 1)
      << log_lines().join('\n').toStdString();
  // The resumed search finds the same place again. Its lead is already stored, so 0 are new and
  // the total stays at 1.
  EXPECT_TRUE(log_lines().last().endsWith("Extraction completed. Saved 0 new leads."));
  ASSERT_EQ(service.searches().size(), 2u);
  // Comparing the two requests the service received shows that the same search was sent, not just
  // that the log names it.
  EXPECT_EQ(service.searches()[1], service.searches()[0]);
  EXPECT_EQ(window_->db().get_leads().size(), 1u);
}

}  // namespace
}  // namespace ft::test
