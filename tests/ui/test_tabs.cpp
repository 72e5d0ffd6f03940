/*
 * Drives the maps, website and directory tabs of the application window the way an operator would,
 * by clicking buttons, pressing keys and setting fields, then checks what the widgets, message
 * boxes and written files show. Tests take the window from open_window(), look widgets up by
 * object name and feed results in through the fixture's report calls or straight into the tabs and
 * the store. Dialogs, message boxes and opened folders go through the fixture's desktop_, which
 * tests set beforehand and read afterwards. Because object names, texts and column positions are
 * compared literally, renaming a widget or reordering a column in the window has to be matched
 * here.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QUrl>
#include <cmath>
#include <fstream>

#include "ferntrace/settings.h"
#include "store/sqlite_connection.h"
#include "ui/directory_tab.h"
#include "ui/maps_tab.h"
#include "ui/website_tab.h"
#include "window_fixture.h"

namespace ft::test {
namespace {

// The enabled look of each kind of button; its disabled and focus looks follow it.
constexpr const char* PRIMARY = "QPushButton{background:#1f6feb;color:white;padding:9px;border-radius:6px;}";
constexpr const char* GREY = "QPushButton{background:#5b6470;color:white;padding:9px;border-radius:6px;}";
constexpr const char* LIGHT =
    "QPushButton{background:#f3f6fb;color:#0f1f3d;border:1px solid #c9d4e5;padding:9px;border-radius:6px;}";

// Asks the model rather than the visible header, so the result covers the model's columns in model
// order, even those a view hides or moves.
QStringList headers(const QAbstractItemView* view) {
  QStringList texts;
  for (int column = 0; column < view->model()->columnCount(); ++column) {
    texts << view->model()->headerData(column, Qt::Horizontal).toString();
  }
  return texts;
}

// Columns are counted from the first after the outcome that leads each table.
QStringList column_texts(const QAbstractItemView* view, int column) {
  // The index is shifted by one to skip Outcome: column 0 here is model column 1. In the scan
  // table, column 5 therefore reads model column 6, Status.
  QStringList texts;
  for (int row = 0; row < view->model()->rowCount(); ++row)
    texts << view->model()->index(row, column + 1).data().toString();
  return texts;
}

// Binary mode returns the bytes unaltered, which matters where a database file is read here and
// later written back. A file that cannot be opened yields an empty string, so a missing export
// shows up as a failed search for its text.
std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Leaves the other fields at their defaults, so a test sets just the ones it checks.
Lead lead_named(const std::string& name) {
  Lead lead;
  lead.name = name;
  return lead;
}

// The source id joins name and address. Two rows with equal name and URL share an id and count as
// one listing, while "Acme" under another URL gets a different id; the test of listings saved
// again depends on this.
DirectoryRow listing(const std::string& name, const std::string& url, const std::string& status) {
  DirectoryRow row;
  row.provider = "goodfirms";
  row.source_id = name + url;
  row.name = name;
  row.source_url = url;
  row.status = status;
  return row;
}

using Tabs = WindowTest;

// Looks up each button and compares its look and state as the window opens. Only the three Stop
// buttons start disabled; exports are enabled even though there is nothing to export yet, and
// answer such a click with a message.
TEST_F(Tabs, ButtonsCarryTheirTextsStylesAndStartingState) {
  struct Expected {
    const char* name;
    const char* text;
    const char* style;
    bool enabled;
  };
  const Expected buttons[] = {
      {"start_btn", "Start", PRIMARY, true},
      {"stop_btn", "Stop", GREY, false},
      {"resume_btn", "Resume Last Search", PRIMARY, true},
      {"clear_maps_btn", "Clear Results", LIGHT, true},
      {"csv_btn", "Export CSV", PRIMARY, true},
      {"xlsx_btn", "Export Excel", PRIMARY, true},
      {"upload_btn", "Upload File", PRIMARY, true},
      {"scan_btn", "Start Scan", PRIMARY, true},
      {"scan_stop", "Stop Scan", GREY, false},
      {"scan_csv", "Export CSV", PRIMARY, true},
      {"scan_xlsx", "Export Excel", PRIMARY, true},
      {"directory_btn", "Start Directory Scan", PRIMARY, true},
      {"directory_stop", "Stop Scan", GREY, false},
      {"directory_csv", "Export CSV", PRIMARY, true},
      {"directory_xlsx", "Export Excel", PRIMARY, true},
  };
  auto& window = open_window();
  for (const auto& expected : buttons) {
    // Names the button in any failure reported from this round of the loop.
    SCOPED_TRACE(expected.name);
    auto* button = window.findChild<QPushButton*>(expected.name);
    // Ends the test here on a missing button, since the lines below dereference the pointer.
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), expected.text);
    // Compares just the beginning, because the rules for the disabled and focus looks come after
    // the enabled one in the same style sheet.
    EXPECT_TRUE(button->styleSheet().startsWith(expected.style)) << button->styleSheet().toStdString();
    EXPECT_EQ(button->isEnabled(), expected.enabled);
  }
}

// Draws buttons into images and compares single pixels, so it checks what is really painted rather
// than the text of the style sheet.
TEST_F(Tabs, DisabledButtonsLookMutedAndTheFocusedButtonShowsARing) {
  auto& window = open_window();
  window.show();
  window.activateWindow();
  // A widget gets keyboard focus only in an active window, so without this wait the focus check
  // further down could not succeed.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // One button for each of the three styles: PRIMARY, GREY and LIGHT, the last of which has a
  // border already before it is focused.
  for (const char* name : {"start_btn", "stop_btn", "clear_maps_btn"}) {
    SCOPED_TRACE(name);
    auto* button = window.findChild<QPushButton*>(name);
    // Inside the padding, away from the text: the background; on the top edge: the border.
    const QPoint background(button->width() / 2, 4);
    const QPoint edge(button->width() / 2, 0);
    // The starting state differs between these buttons, stop_btn being disabled, so the state is
    // set explicitly before the reference image is taken.
    button->setEnabled(true);
    const QImage enabled = button->grab().toImage();
    button->setEnabled(false);
    const QImage disabled = button->grab().toImage();
    EXPECT_NE(enabled.pixelColor(background), disabled.pixelColor(background));
    // A disabled widget cannot take focus, so it has to be enabled again first.
    button->setEnabled(true);
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([button] { return button->hasFocus(); }, 10000));
    const QImage focused = button->grab().toImage();
    // The ring may change the edge alone. Equal background and equal image size show that focusing
    // a button neither recolours it nor makes its neighbours shift.
    EXPECT_NE(focused.pixelColor(edge), enabled.pixelColor(edge));
    EXPECT_EQ(focused.pixelColor(background), enabled.pixelColor(background));
    EXPECT_EQ(focused.size(), enabled.size());
  }
}

// The contrast ratio of two colours as the accessibility guidelines define it.
double contrast(const QColor& a, const QColor& b) {
  // Relative luminance runs from 0 for black to 1 for white, as the three weights add up to 1.
  // Each channel is first converted from its stored sRGB value to linear light, which is what the
  // power function does.
  const auto luminance = [](const QColor& colour) {
    const auto channel = [](double value) {
      return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
  };
  // Sorting the two makes the result independent of argument order. Black and white give (1 +
  // 0.05) / (0 + 0.05) = 21, and two equal colours give 1, the lowest possible ratio.
  const double lighter = std::max(luminance(a), luminance(b));
  const double darker = std::min(luminance(a), luminance(b));
  return (lighter + 0.05) / (darker + 0.05);
}

// Covers the buttons by searching the window instead of listing names, so a newly added styled
// button is checked without touching this test.
TEST_F(Tabs, EveryEnabledButtonsTextStandsOutFromItsBackground) {
  auto& window = open_window();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  for (auto* button : window.findChildren<QPushButton*>()) {
    // Buttons without text have no label to measure, and those without a style sheet of their own
    // are not coloured by the application. Buttons that widgets create internally can be among the
    // results of findChildren.
    if (button->text().isEmpty() || button->styleSheet().isEmpty()) continue;
    SCOPED_TRACE(button->objectName().toStdString());
    // Stop buttons start disabled and would otherwise be measured in their muted look.
    button->setEnabled(true);
    const QImage drawn = button->grab().toImage();
    // Four pixels down lies within the 9 px padding, above the label, so this samples plain
    // background.
    const QColor background = drawn.pixelColor(button->width() / 2, 4);
    // The text's own colour is the pixel of the label that differs most from the background.
    double best = 1;
    // Only the middle half of the height is searched, which keeps the top and bottom borders out
    // of the result: an image 36 px high is read from row 9 to row 26. Smoothed glyph edges mix
    // text and background and so have less contrast than the text itself, which is why the maximum
    // is taken.
    for (int y = drawn.height() / 4; y < drawn.height() * 3 / 4; ++y) {
      for (int x = 0; x < drawn.width(); ++x) best = std::max(best, contrast(background, drawn.pixelColor(x, y)));
    }
    // 4.5 to 1 is the minimum the accessibility guidelines set at level AA for text of normal
    // size.
    EXPECT_GE(best, 4.5);
  }
}

TEST_F(Tabs, InputsAndTablesAreBuiltAsSpecifiedForTheOperator) {
  auto& window = open_window();
  EXPECT_EQ(window.findChild<QLineEdit*>("keyword")->placeholderText(), "Example: SEO agency");
  EXPECT_EQ(window.findChild<QLineEdit*>("location")->placeholderText(), "Example: New York");
  auto* max_results = window.findChild<QSpinBox*>("max_results");
  // Minimum, maximum and starting value are compared together as a tuple, so one failure shows all
  // three.
  EXPECT_EQ(std::tuple(max_results->minimum(), max_results->maximum(), max_results->value()), std::tuple(1, 5000, 25));
  EXPECT_TRUE(window.findChild<QCheckBox*>("enrich")->isChecked());
  EXPECT_EQ(window.findChild<QPlainTextEdit*>("log_box")->maximumHeight(), 150);
  EXPECT_TRUE(window.findChild<QPlainTextEdit*>("log_box")->isReadOnly());
  // The order counts as much as the titles, since column_texts addresses columns by position.
  EXPECT_EQ(headers(window.findChild<QAbstractItemView*>("leads_table")),
            QStringList({"Outcome", "Name", "Category", "Address", "Phone", "Website", "Email", "Contact Page",
                         "Social Links", "Rating", "Reviews", "Maps URL", "Keyword", "Location"}));

  EXPECT_EQ(window.findChild<QLineEdit*>("website_file")->placeholderText(),
            "Upload a .txt, .csv, .xlsx, or .xls file");
  EXPECT_EQ(window.findChild<QLabel*>("scan_log")->text(), "Upload a website list to begin.");
  EXPECT_EQ(headers(window.findChild<QAbstractItemView*>("scan_table")),
            QStringList({"Outcome", "Website", "Email", "Phone", "Contact Page", "Social Links", "Status"}));

  auto* source = window.findChild<QComboBox*>("directory_source");
  // Guards the access to entry 3 below.
  ASSERT_EQ(source->count(), 4);
  // The entry carries a separate id, "custom", as its item data beside the text shown to the
  // operator.
  EXPECT_EQ(std::pair(source->itemText(3), source->itemData(3).toString()),
            std::pair(QString("Custom URL"), QString("custom")));
  EXPECT_EQ(window.findChild<QComboBox*>("directory_country")->currentText(), "Global / All Countries");
  EXPECT_EQ(window.findChild<QLineEdit*>("directory_keyword")->text(), "SEO agencies");
  auto* directory_max = window.findChild<QSpinBox*>("directory_max");
  EXPECT_EQ(std::tuple(directory_max->minimum(), directory_max->maximum(), directory_max->value()),
            std::tuple(1, 500, 50));
  EXPECT_TRUE(window.findChild<QCheckBox*>("directory_enrich")->isChecked());
  EXPECT_EQ(headers(window.findChild<QAbstractItemView*>("directory_table")),
            QStringList({"Outcome", "Company", "Directory", "Category", "Address", "Phone", "Website", "Email",
                         "Contact Page", "Social Links", "Listing URL", "Status"}));
}

// Splitter sizes are meaningful only after the window has been laid out, hence the fixed window
// size and the wait before they are read.
TEST_F(Tabs, TheMapTableTakesTheRoomTheLogLeavesAndTheLineBetweenThemMoves) {
  auto& window = open_window();
  window.resize(1250, 780);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto* splitter = window.findChild<QSplitter*>("maps_splitter");
  ASSERT_NE(splitter, nullptr);
  const QList<int> sizes = splitter->sizes();
  ASSERT_EQ(sizes.size(), 2);
  // The two panes and the handle between them must add up to the full height; a smaller sum would
  // mean space that neither pane uses.
  EXPECT_EQ(sizes[0] + sizes[1] + splitter->handleWidth(), splitter->height()) << "no room left empty";
  EXPECT_GT(sizes[0], sizes[1]) << "the table before the log";
  // Keeps the sum of both panes unchanged, because QSplitter rescales sizes that do not fit its
  // height. With panes of 500 and 150, for example, this asks for 570 and 80. Getting exactly 80
  // back shows that the log can be made that small.
  splitter->setSizes({sizes[0] + sizes[1] - 80, 80});
  EXPECT_EQ(splitter->sizes()[1], 80);
}

// Walks one window through a chain of selections, each step building on the state the previous one
// left. The address follows from source, country and keyword together, and each source has its own
// spelling: the United Kingdom is "uk" for two of them and "united-kingdom-gb" for the third.
TEST_F(Tabs, DirectoryPreviewGeneratesTheAddressAndCustomLeavesItEditable) {
  const std::string goodfirms = settings::GOODFIRMS_ORIGIN;
  const std::string designrush = settings::DESIGNRUSH_ORIGIN;
  const std::string sortlist = settings::SORTLIST_ORIGIN;
  auto& window = open_window();
  auto* url = window.findChild<QLineEdit*>("directory_url");
  auto* status = window.findChild<QLabel*>("directory_status");
  auto* source = window.findChild<QComboBox*>("directory_source");
  auto* country = window.findChild<QComboBox*>("directory_country");
  auto* keyword = window.findChild<QLineEdit*>("directory_keyword");
  // Reads the field anew on each call, so it reflects the latest change of selection.
  const auto address = [&] { return url->text().toStdString(); };
  EXPECT_EQ(status->text(), "Ready. Review the generated URL, then start the directory scan.");
  EXPECT_EQ(address(), goodfirms + "/seo-agencies");
  EXPECT_TRUE(url->isReadOnly());

  // No button is pressed in this test; changing a selection is enough to rebuild the address.
  country->setCurrentText("United Kingdom");
  EXPECT_EQ(address(), goodfirms + "/seo-agencies/uk");
  source->setCurrentIndex(1);
  EXPECT_EQ(address(), designrush + "/agency/search-engine-optimization/uk");

  // Switching to Custom keeps the last generated address as the starting text, unlocks the field
  // and disables the country, which no longer has a part in the address.
  source->setCurrentIndex(3);
  EXPECT_EQ(address(), designrush + "/agency/search-engine-optimization/uk");
  EXPECT_FALSE(url->isReadOnly());
  EXPECT_FALSE(country->isEnabled());
  EXPECT_EQ(status->text(), "Paste a public directory results URL and enter its service keyword or category.");
  EXPECT_EQ(keyword->placeholderText(), "Optional service label, for example: SEO agencies");
  // Serves to show in the next step that pasted text does not survive the return to a generated
  // source.
  url->setText("http://127.0.0.1:9/pasted-results");

  // Leaving Custom builds the address again from the selection, over what was pasted.
  source->setCurrentIndex(2);
  EXPECT_EQ(address(), sortlist + "/seo/united-kingdom-gb");
  EXPECT_TRUE(url->isReadOnly());
  EXPECT_TRUE(country->isEnabled());
  EXPECT_EQ(status->text(), "Ready. Review the generated URL, then start the directory scan.");
  // The country chosen earlier is still in force, so only the service part of the path changes,
  // from "seo" to "web-development".
  keyword->setText("web developers");
  EXPECT_EQ(address(), sortlist + "/web-development/united-kingdom-gb");

  // A keyword for which this source yields no address empties the field instead of leaving the
  // previous address in place, where a scan could be started on it by mistake. The status then has
  // to say something other than Ready.
  source->setCurrentIndex(0);
  keyword->setText("underwater basket weaving");
  EXPECT_TRUE(url->text().isEmpty());
  EXPECT_NE(status->text(), "Ready. Review the generated URL, then start the directory scan.");
}

TEST_F(Tabs, UploadReadsTheChosenListAndReportsItsSizeOrWhyItCannot) {
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the window reads it. Of the four lines, the first is a heading, and a.example
  // occurs with and without its scheme but counts once, which leaves 2 unique websites.
  std::ofstream(base_dir() / "two.txt") << "website\nhttps://a.example\nb.example\na.example\n";
  std::ofstream(base_dir() / "one.txt") << "https://a.example\n";
  // The content would be a valid list; it is the extension that gets the file refused.
  std::ofstream(base_dir() / "list.pdf") << "https://a.example\n";
  struct Case {
    std::string file;
    QString status;
  };
  const Case cases[] = {
      {"two.txt", "Ready to scan 2 unique websites."},
      {"one.txt", "Ready to scan 1 unique website."},
      {"list.pdf", "Could not read this file: Supported file types are TXT, CSV, XLSX, and XLS."},
  };
  auto& window = open_window();
  auto* field = window.findChild<QLineEdit*>("website_file");
  auto* status = window.findChild<QLabel*>("scan_log");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Sets the answer of the file dialog ahead of the click that opens it.
    desktop_.next_file_name = QString::fromStdString((base_dir() / c.file).string());
    QTest::mouseClick(window.findChild<QPushButton*>("upload_btn"), Qt::LeftButton);
    EXPECT_EQ(field->text(), desktop_.next_file_name);
    // The status begins with "Reading " while the file is being read, so the wait ends when the
    // outcome replaces it. This relies on the click changing the status before it returns;
    // otherwise the text of the previous case would end the wait at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !status->text().startsWith("Reading "); }, 60'000));
    EXPECT_EQ(status->text(), c.status);
  }
  // The fixture records the dialog's title and its file filter joined by a bar.
  EXPECT_EQ(desktop_.dialog_titles.back(), "Select website list | Website Files (*.txt *.csv *.xlsx *.xls)");

  // Cancelling the dialog leaves field and status alone.
  desktop_.next_file_name.clear();
  QTest::mouseClick(window.findChild<QPushButton*>("upload_btn"), Qt::LeftButton);
  EXPECT_EQ(field->text(), QString::fromStdString((base_dir() / "list.pdf").string()));
  EXPECT_EQ(status->text(), cases[2].status);
}

// A repeated website loses its old row, and the new result takes its place at the end: a, b, a
// ends up as b, a.
TEST_F(Tabs, AWebsiteScannedAgainShowsOnlyItsLatestResultWhereTheStorePutsIt) {
  auto& window = open_window();
  report_scan({"https://a.example", "", "", "", "", "Failed: timeout"});
  report_scan({"https://b.example", "", "", "", "", "No contacts found"});
  report_scan({"https://a.example", "hi@a.example", "+1 555", "", "https://a.example/contact",
               "Contacts found (2 pages scanned)"});
  auto* table = window.findChild<QAbstractItemView*>("scan_table");
  EXPECT_EQ(column_texts(table, 0), QStringList({"https://b.example", "https://a.example"}));
  EXPECT_EQ(column_texts(table, 5), QStringList({"No contacts found", "Contacts found (2 pages scanned)"}));
  // The values given above are website, email, phone, social links, contact page and status. The
  // table shows the contact page before the social links, so the fifth value appears in column 3.
  EXPECT_EQ(column_texts(table, 3), QStringList({"", "https://a.example/contact"}));
  // A row the store refused is shown all the same, after the stored ones.
  window.website_tab().add_scan_row({"https://c.example", "", "", "", "", "Could not save result: disk full"});
  EXPECT_EQ(column_texts(table, 5).last(), "Could not save result: disk full");
  // Two stored websites plus the refused row; the replaced first result for a.example is not
  // counted.
  EXPECT_EQ(window.website_tab().row_count(), 3);
}

// Unlike a repeated website scan, a repeated listing keeps its line. The first and third rows
// share an id and the second differs by its URL, so "updated" appears in the first line, above
// "other listing".
TEST_F(Tabs, ADirectoryListingSavedAgainIsUpdatedInItsLine) {
  auto& window = open_window();
  report_directory_row(listing("Acme", "https://dir.example/acme", "first"));
  report_directory_row(listing("Acme", "https://dir.example/acme-2", "other listing"));
  report_directory_row(listing("Acme", "https://dir.example/acme", "updated"));
  auto* table = window.findChild<QAbstractItemView*>("directory_table");
  EXPECT_EQ(column_texts(table, 10), QStringList({"updated", "other listing"}));
  EXPECT_EQ(column_texts(table, 1), QStringList({"goodfirms", "goodfirms"}));
}

// Calls the tabs' state methods directly, without running a job, and checks which widgets follow.
TEST_F(Tabs, RunningStatesEnableAndDisableTheRightWidgets) {
  auto& window = open_window();
  auto& website = window.website_tab();
  website.set_scan_running(true);
  EXPECT_FALSE(window.findChild<QPushButton*>("scan_btn")->isEnabled());
  EXPECT_FALSE(window.findChild<QPushButton*>("upload_btn")->isEnabled());
  EXPECT_TRUE(window.findChild<QPushButton*>("scan_stop")->isEnabled());
  // Export stays available during a scan.
  EXPECT_TRUE(window.findChild<QPushButton*>("scan_csv")->isEnabled());
  website.set_scan_progress(66);
  // Finishing is enough to restore the buttons; no separate set_scan_running(false) is needed. The
  // bar stays at the last reported 66, whereas finishing a map search moves its bar to 100.
  website.on_scan_done("Website scan completed: 3/3.");
  EXPECT_EQ(window.findChild<QLabel*>("scan_log")->text(), "Website scan completed: 3/3.");
  EXPECT_EQ(window.findChild<QProgressBar*>("scan_progress")->value(), 66);
  EXPECT_TRUE(window.findChild<QPushButton*>("scan_btn")->isEnabled());
  EXPECT_FALSE(window.findChild<QPushButton*>("scan_stop")->isEnabled());

  auto& directory = window.directory_tab();
  directory.set_directory_running(true);
  // The names belong to a button, a line edit and combo boxes, so they are looked up as plain
  // QWidget.
  for (const char* name :
       {"directory_btn", "directory_url", "directory_source", "directory_country", "directory_keyword"}) {
    EXPECT_FALSE(window.findChild<QWidget*>(name)->isEnabled()) << name;
  }
  EXPECT_TRUE(window.findChild<QWidget*>("directory_stop")->isEnabled());
  // The limit can still be changed while a directory scan runs.
  EXPECT_TRUE(window.findChild<QWidget*>("directory_max")->isEnabled());
  directory.on_directory_done("Directory scan completed: 1/1.");
  EXPECT_EQ(window.findChild<QLabel*>("directory_status")->text(), "Directory scan completed: 1/1.");
  EXPECT_TRUE(window.findChild<QWidget*>("directory_country")->isEnabled());
  EXPECT_FALSE(window.findChild<QWidget*>("directory_stop")->isEnabled());

  auto& maps = window.maps_tab();
  // The phase decides the wording of the Stop button, so the operator can see which stage a click
  // would end.
  maps.set_maps_phase("collecting");
  EXPECT_EQ(window.findChild<QPushButton*>("stop_btn")->text(), "Stop collection");
  maps.set_maps_phase("extracting");
  EXPECT_EQ(window.findChild<QPushButton*>("stop_btn")->text(), "Stop extraction");
  EXPECT_TRUE(window.findChild<QPushButton*>("stop_btn")->isEnabled());
  // Returns the tab to "idle" by itself, which resets the button's text, disables it and fills the
  // bar.
  maps.on_maps_done("Extraction completed. Saved 0 new leads.");
  EXPECT_EQ(window.maps_phase(), "idle");
  EXPECT_EQ(window.findChild<QPushButton*>("stop_btn")->text(), "Stop");
  EXPECT_FALSE(window.findChild<QPushButton*>("stop_btn")->isEnabled());
  EXPECT_EQ(window.findChild<QProgressBar*>("progress")->value(), 100);
}

// on_maps_done receives just the closing message. One that reports a failed extraction empties the
// bar and labels it "Failed"; the later completed message must bring the percentage back, so the
// label does not stick.
TEST_F(Tabs, AFailedMapSearchSaysFailedOnItsBarAndTheNextStartCountsAgain) {
  auto& window = open_window();
  auto* bar = window.findChild<QProgressBar*>("progress");
  window.maps_tab().on_maps_done("Extraction failed: Every query failed. The last failure: timeout");
  EXPECT_EQ(bar->text(), "Failed");
  EXPECT_EQ(bar->value(), 0);
  window.maps_tab().on_maps_done("Extraction completed. Saved 0 new leads.");
  EXPECT_EQ(bar->text(), "100%");
}

TEST_F(Tabs, KeysPressTheJobButtonsOfTheTabInView) {
  auto& window = open_window();
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // A key shows its button pressed for a moment, then clicks it.
  const auto press = [this](QWidget* focused, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    focused->setFocus();
    const auto boxes = desktop_.boxes.size();
    QTest::keyClick(focused, key, modifiers);
    return QTest::qWaitFor([&] { return desktop_.boxes.size() > boxes; }, 1000);
  };
  auto* keyword = window.findChild<QLineEdit*>("keyword");
  // With the keyword empty, Start answers with a box instead of a search, which makes the key's
  // effect visible without running a job.
  ASSERT_TRUE(press(keyword, Qt::Key_F5));
  EXPECT_EQ(desktop_.last_box().title, "Missing info") << "Start without a keyword";
  ASSERT_TRUE(press(keyword, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier));
  EXPECT_EQ(desktop_.last_box().text,
            "No Google leads are currently visible. Start a search or reload saved leads first.");

  // From here the same kinds of keys have to reach the buttons of the website tab rather than
  // those of the maps tab.
  window.findChild<QTabWidget*>("tabs")->setCurrentIndex(1);
  auto* list_path = window.findChild<QLineEdit*>("website_file");
  ASSERT_TRUE(press(list_path, Qt::Key_E, Qt::ControlModifier));
  EXPECT_EQ(desktop_.last_box().text, "No website contacts have been scanned yet.") << "this tab's export";
  // Expects no box, so this line takes the full second of waiting.
  EXPECT_FALSE(press(list_path, Qt::Key_F5, Qt::ShiftModifier)) << "Stop Scan is disabled while nothing runs";
  EXPECT_EQ(window.findChild<QPushButton*>("scan_btn")->toolTip(), "Start Scan (F5)");
}

TEST_F(Tabs, ClearingLogsTheCountWithItsPluralAndKeepsTheStore) {
  auto& window = open_window();
  auto& maps = window.maps_tab();
  struct Case {
    int rows;
    const char* line;
  };
  for (const Case& c : {Case{2, "Cleared 2 visible Google leads. Saved duplicate memory was kept."},
                        Case{1, "Cleared 1 visible Google lead. Saved duplicate memory was kept."},
                        Case{0, "Cleared 0 visible Google leads. Saved duplicate memory was kept."}}) {
    // "Lead 0" is reported in the first case and again in the second. The count of 1 there shows
    // that a lead cleared from view appears again when it is reported anew.
    for (int i = 0; i < c.rows; ++i) report_lead(lead_named("Lead " + std::to_string(i)));
    EXPECT_TRUE(maps.clear_maps_results());
    EXPECT_EQ(maps.row_count(), 0);
    // Log lines carry a bracketed prefix that varies, so the comparison starts at its closing
    // bracket and still pins the whole message.
    EXPECT_TRUE(log_lines().back().endsWith(QString("] ") + c.line)) << log_lines().back().toStdString();
  }
  const auto lines_before = log_lines().size();
  // Passing false clears without adding a line to the log.
  EXPECT_TRUE(maps.clear_maps_results(false));
  EXPECT_EQ(log_lines().size(), lines_before);
}

TEST_F(Tabs, ExportWritesTheVisibleLeadsUnderTheirFieldNames) {
  auto& window = open_window();
  Lead acme = lead_named("Acme");
  acme.phone = "+49 30 1";
  acme.keyword = "seo";
  acme.category = "plumber";
  report_lead(acme);
  QTest::mouseClick(window.findChild<QPushButton*>("csv_btn"), Qt::LeftButton);
  // Makes sure there is a box before last_box() is read.
  ASSERT_EQ(desktop_.boxes.size(), 1u);
  EXPECT_EQ(desktop_.last_box().title, "Export complete");
  ASSERT_TRUE(desktop_.last_box().text.startsWith("Saved to:\n"));
  // "Saved to:" and the line break take 10 characters; what follows is the path.
  const std::filesystem::path written = desktop_.last_box().text.mid(10).toStdString();
  EXPECT_EQ(written.parent_path(), base_dir() / "exports");
  EXPECT_TRUE(written.filename().string().starts_with("google_leads_visible_"));
  const std::string csv = file_text(written);
  // The heading uses field names, such as review_count for the column titled Reviews, and leaves
  // out Outcome.
  EXPECT_NE(csv.find("name,category,address,phone,website,email,contact_page,social_links,rating,review_count,"
                     "maps_url,keyword,location"),
            std::string::npos);
  // The empty address leaves two commas in a row, and the phone number keeps its leading plus
  // sign. Values follow the order of the heading, not the order in which the fields were set
  // above.
  EXPECT_NE(csv.find("Acme,plumber,,+49 30 1"), std::string::npos) << csv;

  // Once the table is cleared the export finds nothing, which shows that this tab exports the
  // visible rows.
  QTest::mouseClick(window.findChild<QPushButton*>("clear_maps_btn"), Qt::LeftButton);
  QTest::mouseClick(window.findChild<QPushButton*>("xlsx_btn"), Qt::LeftButton);
  EXPECT_EQ(desktop_.last_box().title, "Nothing to export");
  EXPECT_EQ(desktop_.last_box().text,
            "No Google leads are currently visible. Start a search or reload saved leads first.");
}

TEST_F(Tabs, AnExportOffersToOpenTheFolderItWasSavedTo) {
  auto& window = open_window();
  report_lead(lead_named("Acme"));
  QTest::mouseClick(window.findChild<QPushButton*>("csv_btn"), Qt::LeftButton);
  EXPECT_EQ(desktop_.last_box().title, "Export complete");
  // The offer is made even when it is declined, as in this first export, and then no folder is
  // opened.
  EXPECT_EQ(desktop_.offered_actions, std::vector<QString>{"Open Exports Folder"});
  EXPECT_TRUE(desktop_.opened_urls.empty()) << "declined";

  desktop_.accept_offered_action = true;
  QTest::mouseClick(window.findChild<QPushButton*>("xlsx_btn"), Qt::LeftButton);
  const QString exports = QString::fromStdString((base_dir() / "exports").string());
  // The folder is opened as a file URL, so the expected path goes through QUrl in the same way.
  EXPECT_EQ(desktop_.opened_urls, std::vector<QString>{QUrl::fromLocalFile(exports).toString()});
}

TEST_F(Tabs, StoredScansAndDirectoryRowsAreExportedFromTheStore) {
  auto& window = open_window();
  QTest::mouseClick(window.findChild<QPushButton*>("scan_csv"), Qt::LeftButton);
  EXPECT_EQ(desktop_.last_box().title, "Nothing to export");
  EXPECT_EQ(desktop_.last_box().text, "No website contacts have been scanned yet.");
  QTest::mouseClick(window.findChild<QPushButton*>("directory_xlsx"), Qt::LeftButton);
  EXPECT_EQ(desktop_.last_box().text, "No directory leads have been saved yet.");

  // Rows are put straight into the store without reporting them to the tabs, so a completed export
  // must have read them from there.
  window.db().save_website_scan({"https://a.example", "a@a.example", "", "", "", "Contacts found"});
  window.db().save_directory_lead(listing("Acme", "https://dir.example/acme", "Listed"));
  QTest::mouseClick(window.findChild<QPushButton*>("scan_csv"), Qt::LeftButton);
  ASSERT_EQ(desktop_.last_box().title, "Export complete");
  const std::string csv = file_text(desktop_.last_box().text.mid(10).toStdString());
  // These are the store's columns, including id and scanned_at, which the table on the tab does
  // not show.
  EXPECT_NE(csv.find("id,website,email,phone,social_links,contact_page,status,scanned_at"), std::string::npos) << csv;
  EXPECT_NE(csv.find("https://a.example,a@a.example"), std::string::npos);

  QTest::mouseClick(window.findChild<QPushButton*>("directory_xlsx"), Qt::LeftButton);
  ASSERT_EQ(desktop_.last_box().title, "Export complete");
  const std::filesystem::path workbook = desktop_.last_box().text.mid(10).toStdString();
  EXPECT_TRUE(workbook.filename().string().starts_with("directory_leads_"));
  EXPECT_EQ(workbook.extension(), ".xlsx");
  // The workbook is a compressed format, so just its name, extension and non-zero size are
  // checked, not its cells.
  EXPECT_GT(std::filesystem::file_size(workbook), 0u);
}

TEST_F(Tabs, AnExportThatCannotBeWrittenWarnsWithTheReasonAndTheTabStaysUsable) {
  auto& window = open_window();
  // filesystem::remove deletes a directory only if it is empty, which holds here because nothing
  // has been exported yet. The file then created under the same name makes it impossible to create
  // or use the folder.
  std::filesystem::remove(base_dir() / "exports");
  std::ofstream(base_dir() / "exports") << "a file where the folder should be";
  report_lead(lead_named("Acme"));
  QTest::mouseClick(window.findChild<QPushButton*>("csv_btn"), Qt::LeftButton);
  ASSERT_EQ(desktop_.boxes.size(), 1u);
  EXPECT_EQ(desktop_.last_box().kind, "warning");
  EXPECT_EQ(desktop_.last_box().title, "Export failed");
  EXPECT_TRUE(desktop_.last_box().text.startsWith("The export could not be written: "));
  // The reason has to name the path concerned, so the operator can tell what is in the way.
  EXPECT_TRUE(desktop_.last_box().text.contains("exports")) << desktop_.last_box().text.toStdString();

  // Removes the obstacle but does not put the folder back, so the next export succeeds only by
  // creating it itself. The lead is still in the table after the failed attempt.
  std::filesystem::remove(base_dir() / "exports");
  QTest::mouseClick(window.findChild<QPushButton*>("csv_btn"), Qt::LeftButton);
  EXPECT_EQ(desktop_.last_box().title, "Export complete");
  EXPECT_EQ(window.maps_tab().row_count(), 1);
}

TEST_F(Tabs, AnExcelExportThatCutLongTextsSaysSoBesideTheCompletedExport) {
  auto& window = open_window();
  // 40,000 characters exceed the 32,767 limit in a single cell, so the notice counts 1 cell.
  // Cutting a text does not make the export fail: the box still says it is complete.
  window.db().save_website_scan({"https://a.example", std::string(40000, 'a'), "", "", "", "Contacts found"});
  QTest::mouseClick(window.findChild<QPushButton*>("scan_xlsx"), Qt::LeftButton);
  ASSERT_EQ(desktop_.last_box().title, "Export complete");
  const std::filesystem::path written = desktop_.last_box().text.mid(10).toStdString();
  // The website tab puts the notice in its status label, while the maps tab below writes it to the
  // log.
  EXPECT_EQ(window.findChild<QLabel*>("scan_log")->text().toStdString(),
            "1 cell of " + written.filename().string() +
                " was longer than the 32,767 characters an Excel cell holds and was cut to fit.");

  // 33,000 characters are 233 over the limit, enough to cause a cut.
  report_lead(lead_named(std::string(33000, 'n')));
  QTest::mouseClick(window.findChild<QPushButton*>("xlsx_btn"), Qt::LeftButton);
  ASSERT_EQ(desktop_.last_box().title, "Export complete");
  EXPECT_TRUE(
      log_lines().last().endsWith("was longer than the 32,767 characters an Excel cell holds and was cut to fit."))
      << log_lines().last().toStdString();
}

// The store is read inside the export: a store that cannot be read is an export that failed,
// and the window carries on.
TEST_F(Tabs, AStoreThatCannotBeReadFailsTheExportWithAWarningAndTheWindowCarriesOn) {
  auto& window = open_window();
  window.db().save_website_scan({"https://a.example", "a@a.example", "", "", "", "Contacts found"});
  window.db().save_directory_lead(listing("Acme", "https://dir.example/acme", "Listed"));
  // Counts the entries of the exports folder. The default-constructed iterator marks the end; the
  // folder has to exist, as opening an iterator on a missing one throws.
  const auto files_written = [&] {
    return std::distance(std::filesystem::directory_iterator(base_dir() / "exports"), {});
  };
  // Runs one CSV and one Excel export on two different tabs and expects the same warning from
  // both. A failed ASSERT in here leaves just this lambda, so the test itself goes on with its
  // next step.
  const auto expect_failed_exports = [&](const std::string& reason) {
    const auto files_before = files_written();
    for (const char* button : {"scan_csv", "directory_xlsx"}) {
      // Starts from no boxes, so a count of one proves that this click gave exactly one warning
      // and no success message beside it.
      desktop_.boxes.clear();
      QTest::mouseClick(window.findChild<QPushButton*>(button), Qt::LeftButton);
      ASSERT_EQ(desktop_.boxes.size(), 1u) << button;
      EXPECT_EQ(desktop_.last_box().kind, "warning") << button;
      EXPECT_EQ(desktop_.last_box().title, "Export failed") << button;
      EXPECT_TRUE(
          desktop_.last_box().text.startsWith(QString::fromStdString("The stored rows could not be read: " + reason)))
          << desktop_.last_box().text.toStdString();
    }
    // A failed read must not leave an empty or partial file in the folder.
    EXPECT_EQ(files_written(), files_before);
  };

  {
    // Another program holds the store longer than the 5 s a read waits for it.
    sqlite::Connection other(window.data_location().database);
    // The exclusive transaction is left open on purpose. It ends when the connection goes out of
    // scope at the closing brace, which releases the store for the export that follows.
    other.execute("BEGIN EXCLUSIVE");
    // Both exports wait out the busy time before they fail, so this step takes around ten seconds.
    expect_failed_exports("database is locked");
  }
  QTest::mouseClick(window.findChild<QPushButton*>("scan_csv"), Qt::LeftButton);
  EXPECT_EQ(desktop_.last_box().title, "Export complete");

  // Keeps the complete bytes of the database so that it can be put back exactly as it was.
  const auto healthy = file_text(window.data_location().database);
  // A block of 4096 letters lacks the header SQLite expects at the start of a database, which
  // yields a different reason from the locked store.
  std::ofstream(window.data_location().database, std::ios::binary | std::ios::trunc) << std::string(4096, 'x');
  expect_failed_exports("file is not a database");
  // With the bytes restored, the same window exports again without being reopened.
  std::ofstream(window.data_location().database, std::ios::binary | std::ios::trunc) << healthy;
  QTest::mouseClick(window.findChild<QPushButton*>("directory_xlsx"), Qt::LeftButton);
  EXPECT_EQ(desktop_.last_box().title, "Export complete");
}

}  // namespace
}  // namespace ft::test
