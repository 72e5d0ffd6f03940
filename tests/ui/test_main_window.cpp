/*
 * Opens the main window on a folder of the test's own and checks what it builds and shows: the
 * folders and store tables, stored rows, the header, the profile buttons and the stop flags set on
 * closing. Tests that need earlier data write it through the store before opening the window,
 * because stored rows are loaded at start-up. Results reported later reach the tables as signals,
 * and the last test sends these from another thread. Boxes and opened addresses are recorded by a
 * scripted desktop, so no real dialog or browser takes part.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <QAbstractItemView>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <thread>

#include "ferntrace/settings.h"
#include "ui/maps_tab.h"
#include "ui/website_tab.h"
#include "window_fixture.h"

namespace ft::test {
namespace {

// The store's own tables; the filter index the window makes in the background is left out.
std::vector<std::string> table_names(const std::filesystem::path& db_path) {
  sqlite3* db = nullptr;
  std::vector<std::string> names;
  // Read-only opening never creates the file, so a store the window failed to make gives an empty
  // list instead of a new empty database.
  if (sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    // An underscore in LIKE matches any one character, so '%_filter%' needs at least one character
    // before "filter". The name filter_index_progress begins with that word and escapes the
    // pattern, which is why it is excluded by itself.
    sqlite3_exec(
        db,
        "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' AND name NOT LIKE '%_filter%' "
        "AND name <> 'filter_index_progress' ORDER BY name",
        [](void* out, int, char** values, char**) {
          static_cast<std::vector<std::string>*>(out)->push_back(values[0]);
          // Zero tells SQLite to go on with the next row; another value would end the query after
          // the first name.
          return 0;
        },
        &names, nullptr);
  }
  // Closing is needed after a failed open too, since SQLite usually hands out a handle even then;
  // closing a null handle does nothing.
  sqlite3_close(db);
  return names;
}

// Address and map URL are built from the name, so leads with different names differ in all three
// and are not taken for one another.
Lead lead_named(const std::string& name) {
  Lead lead;
  lead.name = name;
  lead.address = name + " Street 1";
  lead.maps_url = "https://maps.example/" + name;
  lead.keyword = "seo";
  lead.location = "Berlin";
  return lead;
}

using MainWindowStartUp = WindowTest;

TEST_F(MainWindowStartUp, OnAnEmptyFolderCreatesTheFoldersAndTheStore) {
  auto& window = open_window();
  EXPECT_TRUE(std::filesystem::is_directory(base_dir() / "exports"));
  // The query sorts by name, so the expected list must stay in alphabetical order when a table is
  // added.
  EXPECT_EQ(table_names(base_dir() / "data" / "leads.db"),
            (std::vector<std::string>{"directory_leads", "host_turns", "job_item_counts", "job_item_hosts", "job_items",
                                      "job_runs", "leads", "runs", "website_scans"}));
  EXPECT_EQ(window.windowTitle(), "Ferntrace");
  EXPECT_EQ(window.maps_phase(), "idle");
  EXPECT_EQ(window.maps_tab().row_count(), 0);
  EXPECT_EQ(window.website_tab().row_count(), 0);
  const auto lines = log_lines();
  // The exact count matters: the lines are read by position below, with the storage place first
  // and the number of loaded leads last.
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(
      QRegularExpression(R"(^\[\d\d:\d\d:\d\d\] Loaded 0 existing leads from database\.$)").match(lines[1]).hasMatch())
      << lines[1].toStdString();
  // Only the end is compared, because the line begins with a time stamp that changes from run to
  // run.
  EXPECT_TRUE(lines[0].endsWith("] Leads are stored in " +
                                QString::fromStdString((base_dir() / "data" / "leads.db").string()) + "."))
      << lines[0].toStdString();
}

TEST_F(MainWindowStartUp, LoadsStoredRowsOldestFirstAndCountsOnlyMapLeads) {
  // The window normally makes this folder, but the store is written before any window is open, and
  // SQLite does not create missing folders.
  std::filesystem::create_directory(base_dir() / "data");
  const auto db = store();
  ASSERT_TRUE(db.save_lead(lead_named("Older")));
  db.save_website_scan({"https://a.example", "", "", "", "", "first"});
  db.save_website_scan({"https://b.example", "", "", "", "", "second"});
  auto& window = open_window();
  const auto leads = window.maps_tab().visible_google_leads();
  ASSERT_EQ(leads.size(), 1u);
  EXPECT_EQ(leads[0].text("name"), "Older");
  // Three rows were stored, yet the message says 1: website scans are loaded into their own table
  // and left out of this count.
  EXPECT_TRUE(log_lines().back().endsWith("] Loaded 1 existing leads from database."));

  auto* scan_table = window.findChild<QAbstractItemView*>("scan_table");
  ASSERT_EQ(scan_table->model()->rowCount(), 2);
  // Column 0 holds the outcome, so the six fields of a scan are in columns 1 to 6: the address in
  // 1 and the status, here "second", in 6.
  EXPECT_EQ(scan_table->model()->index(0, 1).data().toString(), "https://a.example");
  EXPECT_EQ(scan_table->model()->index(1, 6).data().toString(), "second");
}

TEST_F(MainWindowStartUp, StoredLeadsAppearOldestAtTheTopAndLaterRowsBelow) {
  std::filesystem::create_directory(base_dir() / "data");
  const auto db = store();
  for (const char* name : {"First", "Second", "Third"}) ASSERT_TRUE(db.save_lead(lead_named(name)));
  auto& window = open_window();
  // Reported after start-up, as a running search would do, so it must land below the three rows
  // loaded from the store.
  report_lead(lead_named("Fourth"));
  std::vector<std::string> names;
  for (const auto& lead : window.maps_tab().visible_google_leads()) names.push_back(lead.text("name"));
  EXPECT_EQ(names, (std::vector<std::string>{"First", "Second", "Third", "Fourth"}));
  // The last log line still gives 3, so the reported lead neither changes the loaded count nor
  // writes a line.
  EXPECT_TRUE(log_lines().back().endsWith("] Loaded 3 existing leads from database."));
}

TEST_F(MainWindowStartUp, HeaderShowsTitleSubtitleDeveloperCardAndNote) {
  auto& window = open_window();
  // Widgets are found by object name, which makes these names part of what the tests rely on;
  // after a rename findChild returns null.
  auto* title = window.findChild<QLabel*>("title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), "Ferntrace");
  EXPECT_EQ(title->styleSheet(), "font-size:26px;font-weight:700;color:#0f1f3d;");
  auto* subtitle = window.findChild<QLabel*>("subtitle");
  // The expected text is put together from the settings constants, so changing the contact details
  // there does not break this check.
  EXPECT_EQ(subtitle->text(), QString("By ") + settings::MAKER_ATTRIBUTION + " | Contact: " + settings::CONTACT_EMAIL);
  EXPECT_EQ(subtitle->styleSheet(), "color:#44506b;");

  auto* card = window.findChild<QFrame*>("developerCard");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->styleSheet(),
            "QFrame#developerCard{background:#f7f9fc;border:1px solid #d7deea;border-radius:8px;padding:5px;}");
  EXPECT_EQ(card->layout()->contentsMargins(), QMargins(10, 6, 10, 6));
  EXPECT_EQ(window.findChild<QLabel*>("developerCaption")->text(), "Developer");
  EXPECT_EQ(window.findChild<QLabel*>("developerCaption")->styleSheet(), "color:#6b7280;font-size:11px;");
  EXPECT_EQ(window.findChild<QLabel*>("developerName")->text(), settings::DEVELOPER_NAME);
  EXPECT_EQ(window.findChild<QLabel*>("developerName")->styleSheet(), "color:#0f1f3d;font-size:15px;font-weight:700;");

  auto* note = window.findChild<QLabel*>("note");
  EXPECT_EQ(note->text(),
            "Search business leads responsibly. The app does not bypass CAPTCHA, login walls, rate limits, or "
            "protected data.");
  EXPECT_EQ(note->styleSheet(), "background:#fff8e8;border:1px solid #f5bd62;border-radius:6px;padding:9px;");

  auto* tabs = window.findChild<QTabWidget*>("tabs");
  ASSERT_EQ(tabs->count(), 3);
  EXPECT_EQ(tabs->tabText(0), "Google Leads");
  EXPECT_EQ(tabs->tabText(1), "Website Contact Finder");
  EXPECT_EQ(tabs->tabText(2), "Directory Extractor");
  // The first tab must be in front when the window opens.
  EXPECT_EQ(tabs->currentIndex(), 0);
}

TEST_F(MainWindowStartUp, ProfileButtonsAreRoundIconButtonsThatOpenTheirProfiles) {
  struct Expected {
    const char* network;
    const char* colour;
    const char* address;
  };
  const Expected expected[] = {{"LinkedIn", "#0A66C2", settings::LINKEDIN_URL},
                               {"Facebook", "#1877F2", settings::FACEBOOK_URL},
                               {"Instagram", "#E4405F", settings::INSTAGRAM_URL}};
  auto& window = open_window();
  auto* card = window.findChild<QFrame*>("developerCard");
  // findChildren returns the buttons in the order they were added to the card, so this also fixes
  // the order in which the networks appear.
  const auto in_order = card->findChildren<QToolButton*>();
  ASSERT_EQ(in_order.size(), 3);
  for (size_t i = 0; i < 3; ++i) {
    const QString network = expected[i].network;
    SCOPED_TRACE(network.toStdString());
    auto* button = in_order[qsizetype(i)];
    EXPECT_EQ(button->objectName(), "social" + network);
    EXPECT_EQ(button->size(), QSize(32, 32));
    // Equal minimum and maximum sizes keep the layout from stretching the button. Its corner
    // radius of 16 is half of 32, so only at this size is it a circle.
    EXPECT_EQ(button->minimumSize(), QSize(32, 32));
    EXPECT_EQ(button->maximumSize(), QSize(32, 32));
    EXPECT_EQ(button->iconSize(), QSize(21, 21));
    EXPECT_FALSE(button->icon().isNull());
    EXPECT_EQ(button->toolTip(), "Open " + network + " profile");
    EXPECT_EQ(button->accessibleName(), network + " profile for " + settings::DEVELOPER_NAME);
    EXPECT_EQ(button->styleSheet(), QString("QToolButton{background:") + expected[i].colour +
                                        ";color:white;border:none;border-radius:16px;font-size:17px;font-weight:700;}"
                                        "QToolButton:hover{border:2px solid #0f1f3d;}");
    QTest::mouseClick(button, Qt::LeftButton);
    // Each click must add exactly one address, so the count after button i is i + 1 and the newest
    // entry belongs to the button just clicked.
    ASSERT_EQ(desktop_.opened_urls.size(), i + 1);
    EXPECT_EQ(desktop_.opened_urls.back(), expected[i].address);
  }
}

TEST_F(MainWindowStartUp, MissingIconFilesLeaveTheButtonsWithoutIcons) {
  auto& window = open_window({}, base_dir() / "no-assets-here");
  for (const char* name : {"socialLinkedIn", "socialFacebook", "socialInstagram"}) {
    EXPECT_TRUE(window.findChild<QToolButton*>(name)->icon().isNull()) << name;
  }
  // Missing images are passed over in silence: the buttons stay, without an icon, and no message
  // box interrupts the start.
  EXPECT_TRUE(desktop_.boxes.empty());
}

TEST_F(MainWindowStartUp, ClosingSetsAllFourStopFlagsWithoutWaiting) {
  auto& window = open_window();
  window.show();
  // Clear before closing, so the flag found set afterwards was set by the close itself.
  EXPECT_FALSE(window.maps_stop_event().is_set());
  // The close is accepted at once; it only asks the jobs to stop through the four flags.
  EXPECT_TRUE(window.close());
  EXPECT_TRUE(window.maps_stop_event().is_set());
  EXPECT_TRUE(window.maps_extraction_stop_event().is_set());
  EXPECT_TRUE(window.scan_stop_event().is_set());
  EXPECT_TRUE(window.directory_stop_event().is_set());
}

TEST_F(MainWindowStartUp, WorkerEmissionsArriveOnTheGuiThreadInOrder) {
  auto& window = open_window();
  auto& signals = window.signals();
  // As the workers do, each result is stored before it is reported.
  std::thread worker([&signals, &db = window.db()] {
    Q_EMIT signals.log("worker says hello");
    const Lead lead = lead_named("FromWorker");
    // A lead is reported only if the store took it, so a refused one would not reach the table.
    if (db.save_lead(lead)) Q_EMIT signals.lead(lead);
    const ScanRow scan{"https://w.example", "a@w.example", "", "", "", "Contacts found"};
    db.save_website_scan(scan);
    Q_EMIT signals.scan(scan);
    Q_EMIT signals.scan_progress(40);
    Q_EMIT signals.scan_log("Scanning 1/1: https://w.example");
    Q_EMIT signals.maps_phase("extracting");
    Q_EMIT signals.maps_done("Extraction completed. Saved 1 new lead.");
  });
  // The worker ends before the event loop runs again, so its signals wait in the GUI thread's
  // queue and are handled only during the wait below.
  worker.join();
  // The phase is already "idle" before a signal is handled, so the log count is what proves the
  // end: two start-up lines plus the two from the worker. The phase must then have come back from
  // "extracting".
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.maps_phase() == "idle" && log_lines().size() == 4; }, 10000));
  EXPECT_TRUE(log_lines()[2].endsWith("] worker says hello"));
  EXPECT_TRUE(log_lines()[3].endsWith("] Extraction completed. Saved 1 new lead."));
  EXPECT_EQ(window.maps_tab().row_count(), 1);
  EXPECT_EQ(window.website_tab().row_count(), 1);
  // Scan progress goes to a label of its own and not to the log, which is why the log has four
  // lines and not five.
  EXPECT_EQ(window.findChild<QLabel*>("scan_log")->text(), "Scanning 1/1: https://w.example");
}

}  // namespace
}  // namespace ft::test
