// The Google Leads tab end to end: a loopback map service in the visible Chromium (under a
// virtual display), loopback business websites, the real worker and store.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <fstream>

#include "jobs/maps_run.h"
#include "maps/fixture_map_service.h"
#include "store/sqlite_database.h"
#include "store/sqlite_run_queue.h"
#include "support/child_processes.h"
#include "support/loopback_server.h"
#include "ui/maps_tab.h"
#include "window_fixture.h"

namespace ft::test {
namespace {

using namespace std::chrono_literals;

// Generous, because a real browser starts and loads pages within it; a wait ends as soon as its
// condition is met.
constexpr int JOB_DEADLINE_MS = 120'000;
constexpr const char* BATCH_LINE =
    "Starting a new Google Leads batch with a clean results table. Previously saved leads are still used for "
    "duplicate checking.";

// Leaves the headless setting alone, so a test that uses it directly needs a display.
JobSettings map_service_settings(const std::string& origin) {
  JobSettings job_settings;
  job_settings.maps.origin = origin;
  job_settings.maps.pacing = MapsPacing::fast();
  return job_settings;
}

// Columns are counted from the first after the outcome that leads each table.
QStringList column_texts(const QAbstractItemView* view, int column) {
  // Adding 1 steps over the outcome column, so column 0 here is the name and 12 the location.
  QStringList texts;
  for (int row = 0; row < view->model()->rowCount(); ++row)
    texts << view->model()->index(row, column + 1).data().toString();
  return texts;
}

// A log line without its "[HH:MM:SS] " stamp.
QString message_of(const QString& line) { return line.mid(11); }

// Drives the tab as an operator would, through its widgets, and reads the results back from the
// log, the tables and the store. After each test it checks that no browser process is left.
class MapsTabTest : public WindowTest {
 protected:
  void TearDown() override {
    EXPECT_TRUE(children_left_after_a_grace().empty()) << "a browser outlived the map search";
  }

  template <class Widget = QWidget>
  Widget* widget(const char* name) const {
    // Gives null when no child has both this name and this type, so a renamed widget shows up as a
    // crash or a failed check.
    return window_->findChild<Widget*>(name);
  }

  // The click is handled before this returns. What the worker sends waits for the event loop, so a
  // check placed right after a click sees the state Start or Stop itself has set.
  void click(const char* name) { QTest::mouseClick(widget<QPushButton>(name), Qt::LeftButton); }

  void enter_search(const QString& keyword, const QString& location) {
    widget<QLineEdit>("keyword")->setText(keyword);
    widget<QLineEdit>("location")->setText(location);
  }

  // on_maps_done has run once Start is enabled again.
  bool wait_for_search_end() const {
    // The wait runs the event loop, without which the worker's signals would never be handled and
    // the button would stay disabled.
    return QTest::qWaitFor([this] { return widget("start_btn")->isEnabled(); }, JOB_DEADLINE_MS);
  }

  QStringList log_messages() const {
    QStringList messages;
    for (const auto& line : log_lines()) messages << message_of(line);
    return messages;
  }
};

// The visible browser needs a display; the suite runs under xvfb-run.
#define REQUIRE_DISPLAY()                                                                    \
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {                                              \
    GTEST_SKIP() << "the visible map browser needs a display; run the tests under xvfb-run"; \
  }

TEST_F(MapsTabTest, ASearchSavesAndShowsOnlyNewLeadsAndResumeAddsNothingTwice) {
  REQUIRE_DISPLAY();
  LoopbackServer website;
  // The address on this page is in neither map listing, so it can reach the table only by the tab
  // visiting the business's website.
  website.page("/", "<p>Write to hello@fresh.test</p>");
  website.start();
  FixtureMapService service;
  service.search_results({{"/maps/place/Known/@1.5,2.5", "/maps/place/Fresh/@3.5,4.5"}});
  service.place("Known", listing_page("Known Bakery", "", "+1 555 0101"));
  // Only this listing names a website, the loopback server above, so it alone can be enriched.
  service.place(
      "Fresh", listing_page("Fresh Bakery", "http://localhost:" + std::to_string(website.port()) + "/", "+1 555 0202"));
  service.serve_places();
  // Saved by an earlier run: shown at start-up and, by its phone, a duplicate of the listing.
  std::filesystem::create_directory(base_dir() / "data");
  Lead earlier;
  earlier.name = "Known Bakery (old name)";
  earlier.phone = "+1 555 0101";
  // Name and address differ from the listing "Known Bakery"; only the phone number is the same,
  // and that must be enough to call it a duplicate.
  ASSERT_TRUE(store().save_lead(earlier));
  open_window(map_service_settings(service.origin()));
  auto* table = widget<QAbstractItemView>("leads_table");
  // The lead from the earlier run is shown at first, which gives the Start click something to
  // clear away.
  ASSERT_EQ(table->model()->rowCount(), 1);

  // The extra blanks must be trimmed: the keyword and location columns below hold "bakery" and
  // "Leeds".
  enter_search("  bakery ", " Leeds  ");
  click("start_btn");
  // Read before the event loop runs again, so the empty table is the work of the click and not a
  // matter of the worker's speed.
  EXPECT_EQ(table->model()->rowCount(), 0);
  EXPECT_EQ(log_messages().back(), BATCH_LINE);
  // Start empties the table without reporting it as a clearing by the operator.
  EXPECT_FALSE(log_messages().join('\n').contains("Cleared "));
  EXPECT_EQ(window_->maps_phase(), "collecting");
  EXPECT_EQ(widget<QPushButton>("stop_btn")->text(), "Stop collection");
  EXPECT_TRUE(widget("stop_btn")->isEnabled());
  for (const char* name : {"start_btn", "resume_btn", "clear_maps_btn"})
    EXPECT_FALSE(widget(name)->isEnabled()) << name;
  ASSERT_TRUE(wait_for_search_end());

  EXPECT_EQ(log_messages().back(), "Extraction completed. Saved 1 new lead.");
  EXPECT_TRUE(log_messages().contains("Duplicate skipped: Known Bakery"));
  EXPECT_EQ(widget<QProgressBar>("progress")->value(), 100);
  EXPECT_EQ(window_->maps_phase(), "idle");
  EXPECT_EQ(widget<QPushButton>("stop_btn")->text(), "Stop");
  EXPECT_FALSE(widget("stop_btn")->isEnabled());
  // The duplicate was found and opened but gets no row; the table holds only what this run added.
  EXPECT_EQ(column_texts(table, 0), QStringList({"Fresh Bakery"}));
  EXPECT_EQ(column_texts(table, 5), QStringList({"hello@fresh.test"}));
  EXPECT_EQ(column_texts(table, 11), QStringList({"bakery"}));
  EXPECT_EQ(column_texts(table, 12), QStringList({"Leeds"}));
  // The earlier lead and the new one: emptying the table removed nothing from the store.
  EXPECT_EQ(window_->db().get_leads().size(), 2u);
  EXPECT_EQ(widget<QLabel>("leads_table_run_outcomes")->text(), "This run: 1 enriched");

  // Resume runs the same search again: both listings are now known, so nothing is added.
  click("resume_btn");
  EXPECT_EQ(log_messages().back(), BATCH_LINE);
  ASSERT_TRUE(wait_for_search_end());
  EXPECT_EQ(log_messages().back(), "Extraction completed. Saved 0 new leads.");
  EXPECT_EQ(table->model()->rowCount(), 0);
  // The outcome summary is reset for each run, so the lead enriched before is no longer counted.
  EXPECT_EQ(widget<QLabel>("leads_table_run_outcomes")->text(), "This run: no rows yet");
  EXPECT_EQ(window_->db().get_leads().size(), 2u);
  // One search per run shows that Resume asks the map service again and does not reuse the
  // listings found before.
  EXPECT_EQ(service.searches().size(), 2u);
}

TEST_F(MapsTabTest, StopEndsTheCollectionFirstAndTheExtractionAfterTheListingInHand) {
  REQUIRE_DISPLAY();
  // Scrolling the feed asks the server, which holds the answer: collection is surely under way.
  // The first listing page is held too: extraction is surely under way.
  std::atomic<bool> scroll_released{false};
  // Set by the test and read by the server's threads, hence atomic. Declared before the server,
  // the flags are still there while its handlers finish.
  std::atomic<bool> listing_released{false};
  std::atomic<int> second_listing_opened{0};
  LoopbackServer service;
  // The tall blocks make the feed scroll. Its first scroll sends a synchronous request, which
  // freezes the page until the server answers, so collection cannot finish while the answer is
  // held.
  service.page(R"(/maps/search/.*)",
               "<div role=\"feed\" style=\"height:600px;overflow-y:auto\">"
               "<a href=\"/maps/place/First/@1.5,2.5\">First</a><div style=\"height:4000px\"></div>"
               "<a href=\"/maps/place/Second/@3.5,4.5\">Second</a><div style=\"height:4000px\"></div></div>"
               "<script>document.querySelector('div[role=\"feed\"]').addEventListener('scroll', () => {"
               " const request = new XMLHttpRequest(); request.open('GET', '/scrolled', false); request.send();"
               "}, {once: true});</script>");
  // The handler also gives up when the server is stopping; without that, a check failing before
  // the release would leave the server waiting for this thread.
  service.server().Get("/scrolled", [&](const httplib::Request&, httplib::Response& response) {
    while (!scroll_released && !service.stopping()) std::this_thread::sleep_for(10ms);
    response.set_content("scrolled", "text/plain");
  });
  service.server().Get(R"(/maps/place/First/.*)", [&](const httplib::Request&, httplib::Response& response) {
    while (!listing_released && !service.stopping()) std::this_thread::sleep_for(10ms);
    response.set_content(listing_page("First Shop", "", "+1 555 0301"), "text/html");
  });
  // Never held, only counted: the count must stay at zero, as the extraction is stopped before
  // this page's turn.
  service.server().Get(R"(/maps/place/Second/.*)", [&](const httplib::Request&, httplib::Response& response) {
    ++second_listing_opened;
    response.set_content(listing_page("Second Shop", "", "+1 555 0302"), "text/html");
  });
  service.start();
  open_window(map_service_settings(service.origin()));
  // Builds a condition for the waits below. The path is copied into it, because the condition is
  // used after this call has returned.
  const auto requested = [&service](const std::string& path) {
    return [&service, path] {
      for (const auto& seen : service.paths()) {
        if (seen.starts_with(path)) return true;
      }
      return false;
    };
  };

  enter_search("shop", "Bath");
  click("start_btn");
  ASSERT_TRUE(QTest::qWaitFor(requested("/scrolled"), JOB_DEADLINE_MS));

  // While it runs: a second start and clearing the table are refused.
  window_->maps_tab().start_maps();
  // The tab's method is called directly since the Start button is disabled during a run and a
  // click on it would do nothing.
  ASSERT_EQ(desktop_.boxes.size(), 1u);
  EXPECT_EQ(desktop_.last_box().title, "Already running");
  EXPECT_EQ(desktop_.last_box().text, "A Google Leads extraction is already running.");
  // The return value tells the caller that nothing was cleared.
  EXPECT_FALSE(window_->maps_tab().clear_maps_results());
  EXPECT_EQ(desktop_.last_box().title, "Search running");
  EXPECT_EQ(desktop_.last_box().text,
            "Please stop or wait for the current Google Leads search before clearing results.");

  // The first press ends collection only. The button stays enabled, because the same button will
  // stop the extraction that follows.
  click("stop_btn");
  EXPECT_EQ(log_messages().back(),
            "Collection stop requested. Waiting for the current action, then processing all collected listings...");
  EXPECT_TRUE(window_->maps_stop_event().is_set());
  EXPECT_TRUE(widget("stop_btn")->isEnabled());
  // Released only after the stop was requested, so the collection cannot have ended by itself
  // beforehand.
  scroll_released = true;

  ASSERT_TRUE(QTest::qWaitFor(requested("/maps/place/First"), JOB_DEADLINE_MS));
  // The request shows that the browser has reached the listing, and the phase that the window has
  // handled the worker's signal. Both are needed before the button text is read.
  ASSERT_TRUE(QTest::qWaitFor([this] { return window_->maps_phase() == "extracting"; }, JOB_DEADLINE_MS));
  EXPECT_EQ(widget<QPushButton>("stop_btn")->text(), "Stop extraction");
  EXPECT_TRUE(widget("stop_btn")->isEnabled());
  click("stop_btn");
  EXPECT_EQ(log_messages().back(),
            "Detail extraction stop requested. Finishing the current listing and saving completed results...");
  // After the second press there is nothing further to stop.
  EXPECT_FALSE(widget("stop_btn")->isEnabled());
  // The held page is let go after the second request, so the worker finds the flag set once it is
  // done with this listing.
  listing_released = true;
  ASSERT_TRUE(wait_for_search_end());

  EXPECT_EQ(log_messages().back(), "Detail extraction stopped early. Extraction completed. Saved 1 new lead.");
  // Both links were collected although the stop came early; what was already found is still handed
  // on to the extraction.
  EXPECT_TRUE(log_messages().contains("Collection stopped with 2 listings. Processing collected listings..."));
  // One of the two listings was completed, yet a run stopped early does not leave a full bar.
  EXPECT_EQ(widget<QProgressBar>("progress")->value(), 0);
  EXPECT_EQ(column_texts(widget<QAbstractItemView>("leads_table"), 0), QStringList({"First Shop"}));
  // The listing in hand is finished and saved, and the next one is not even requested.
  EXPECT_EQ(second_listing_opened.load(), 0);
  EXPECT_EQ(window_->db().get_leads().size(), 1u);
  EXPECT_EQ(widget<QPushButton>("stop_btn")->text(), "Stop");
}

TEST_F(MapsTabTest, AFailedSearchEndsWithItsReasonAndTheTabIsIdleAgain) {
  REQUIRE_DISPLAY();
  // Nothing listens on this port, so the browser is refused at once and the test needs no timeout.
  const std::string origin = "http://127.0.0.1:" + std::to_string(closed_loopback_port());
  open_window(map_service_settings(origin));
  enter_search("x", "y");
  click("start_btn");
  ASSERT_TRUE(wait_for_search_end());
  // The browser's own error is passed on with the full address, in which the keyword "x" and
  // location "y" are joined by a plus sign.
  EXPECT_EQ(log_messages().back(),
            QString::fromStdString("Extraction failed: net::ERR_CONNECTION_REFUSED at " + origin + "/maps/search/x+y"));
  // The bar says the search failed rather than showing it full.
  EXPECT_EQ(widget<QProgressBar>("progress")->text(), "Failed");
  EXPECT_EQ(window_->maps_phase(), "idle");
  // A failed search can be repeated, so Resume is available.
  EXPECT_TRUE(widget("resume_btn")->isEnabled());
}

// Headless, so that these runs need no display.
JobSettings headless_map_service_settings(const std::string& origin) {
  JobSettings job_settings = map_service_settings(origin);
  job_settings.maps.headless = true;
  return job_settings;
}

// Another program holds the store's write lock for the whole search, so the store refuses the lead.
TEST_F(MapsTabTest, ALeadTheStoreRefusesIsShownAndTheFinalMessageCountsIt) {
  FixtureMapService service;
  service.search_results({{"/maps/place/Locked/@1.5,2.5"}});
  service.place("Locked", listing_page("Locked Bakery", "", "+1 555 0303"));
  service.serve_places();
  // The window opens first, while the store is still free, because it creates its tables and loads
  // the leads at start-up.
  open_window(headless_map_service_settings(service.origin()));
  sqlite3* other_program = nullptr;
  ASSERT_EQ(sqlite3_open((base_dir() / "data" / "leads.db").c_str(), &other_program), SQLITE_OK);
  // Takes the write lock at once, without waiting for a first write, and holds it until the
  // rollback.
  ASSERT_EQ(sqlite3_exec(other_program, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

  enter_search("bakery", "Leeds");
  click("start_btn");
  // Kept in a variable and asserted only after the rollback and the close; an assertion here would
  // leave the test with the lock held and the connection open.
  const bool ended = wait_for_search_end();
  sqlite3_exec(other_program, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other_program);
  ASSERT_TRUE(ended);

  // The lead could not be stored but is still shown, so the operator does not lose the result.
  EXPECT_EQ(column_texts(widget<QAbstractItemView>("leads_table"), 0), QStringList({"Locked Bakery"}));
  const QStringList messages = log_messages();
  // The message joins the tab's own wording with SQLite's text for a busy database, so both parts
  // are looked for.
  EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const QString& message) {
    return message.startsWith("Not saved: Locked Bakery. Could not save result: ") &&
           message.contains("database is locked");
  })) << messages.join('\n').toStdString();
  EXPECT_EQ(messages.back(), "Extraction completed. Saved 0 new leads. 1 result could not be saved.");
  // Read after the lock is gone: the refused lead was not written later either.
  EXPECT_TRUE(window_->db().get_leads().empty());
}

// Adds the loading of a queries file, which goes through the same button and file dialog that the
// operator uses.
class MapsTabQueriesTest : public MapsTabTest {
 protected:
  void load_queries(const std::string& name, const std::string& content) {
    const auto path = base_dir() / name;
    // The unnamed stream closes at the end of this statement, so the whole content is on disk
    // before the click.
    std::ofstream(path) << content;
    // The scripted desktop answers the file dialog with this path, so it must be set before the
    // button is clicked.
    desktop_.next_file_name = QString::fromStdString(path.string());
    click("load_queries_btn");
  }

  QLabel* queries_label() const { return widget<QLabel>("queries_loaded"); }
};

TEST_F(MapsTabQueriesTest, LoadedQueriesRunInOneGoAndResumeRepeatsThem) {
  FixtureMapService service;
  // "Shared" is found by both queries, so the second one meets a listing that the first has
  // already saved.
  service.search_results_for("/maps/search/bakery+Leeds",
                             {{"/maps/place/Oven/@1.5,2.5", "/maps/place/Shared/@3.5,4.5"}});
  service.search_results_for("/maps/search/bakery+York",
                             {{"/maps/place/Shared/@3.5,4.5", "/maps/place/Crumb/@5.5,6.5"}});
  for (const char* name : {"Oven", "Shared", "Crumb"}) {
    // The name is part of the phone number too, so the three listings do not count as duplicates
    // of each other by phone.
    service.place(name, listing_page(std::string(name) + " Bakery", "", std::string("+1 ") + name));
  }
  service.serve_places();
  open_window(headless_map_service_settings(service.origin()));
  auto* table = widget<QAbstractItemView>("leads_table");

  load_queries("queries.csv", "keyword,location\nbakery,Leeds\nbakery,York\n");
  EXPECT_EQ(desktop_.dialog_titles.back(), "Select queries file | Query Files (*.txt *.csv)");
  // The file has three lines but two queries: the header line is recognised and not counted.
  EXPECT_EQ(queries_label()->text(), "2 queries loaded");
  EXPECT_FALSE(queries_label()->isHidden());
  // The fields are filled from the first query in the file.
  EXPECT_EQ(widget<QLineEdit>("keyword")->text(), "bakery");
  EXPECT_EQ(widget<QLineEdit>("location")->text(), "Leeds");

  click("start_btn");
  ASSERT_TRUE(wait_for_search_end());
  EXPECT_EQ(log_messages().back(), "Extraction completed. Saved 3 new leads over 2 queries.");
  EXPECT_TRUE(log_messages().contains("Query 1/2: bakery in Leeds"));
  EXPECT_TRUE(log_messages().contains("Query 2/2: bakery in York"));
  EXPECT_TRUE(log_messages().contains("Duplicate skipped: Shared Bakery"));
  EXPECT_EQ(column_texts(table, 0), QStringList({"Oven Bakery", "Shared Bakery", "Crumb Bakery"}));
  // The shared listing keeps the location of the query that found it first, so its row says Leeds,
  // not York.
  EXPECT_EQ(column_texts(table, 12), QStringList({"Leeds", "Leeds", "York"}));
  EXPECT_EQ(widget<QProgressBar>("progress")->value(), 100);

  click("resume_btn");
  ASSERT_TRUE(wait_for_search_end());
  EXPECT_EQ(log_messages().back(), "Extraction completed. Saved 0 new leads over 2 queries.");
  // Four searches in file order: Resume runs both queries again from the first, though nothing new
  // is left to save.
  EXPECT_EQ(service.searches(), (std::vector<std::string>{"/maps/search/bakery+Leeds", "/maps/search/bakery+York",
                                                          "/maps/search/bakery+Leeds", "/maps/search/bakery+York"}));
}

TEST_F(MapsTabQueriesTest, ClearingTheKeywordOrLoadingNoQueriesReturnsToTheSingleSearch) {
  open_window();
  // In a text file a tab separates the keyword from the location.
  load_queries("one.txt", "bakery\tLeeds\n");
  EXPECT_EQ(queries_label()->text(), "1 query loaded");
  // Emptying the keyword drops the loaded queries as well, so Start then sees a single search
  // without a keyword and asks for one.
  widget<QLineEdit>("keyword")->clear();
  EXPECT_TRUE(queries_label()->isHidden());
  click("start_btn");
  EXPECT_EQ(desktop_.last_box().title, "Missing info");

  load_queries("two.txt", "bakery\tLeeds\ncafe\tYork\n");
  EXPECT_FALSE(queries_label()->isHidden());
  // A file with only an empty line is no error: it holds no queries and so unloads the two loaded
  // before.
  load_queries("empty.txt", "\n");
  EXPECT_TRUE(queries_label()->isHidden());

  // A file that cannot be run is refused and leaves the tab as it was.
  load_queries("two.txt", "bakery\tLeeds\ncafe\tYork\n");
  desktop_.boxes.clear();
  // There is no tab and so no location. The message names the line and the file, which lets the
  // operator find the place.
  load_queries("bad.txt", "bakery\n");
  ASSERT_EQ(desktop_.boxes.size(), 1u);
  EXPECT_EQ(desktop_.last_box().kind, "warning");
  EXPECT_EQ(desktop_.last_box().title, "Invalid queries file");
  EXPECT_TRUE(desktop_.last_box().text.startsWith("Line 1 of bad.txt has no location."))
      << desktop_.last_box().text.toStdString();
  // The file is checked as a whole before it replaces anything, so the two queries loaded earlier
  // remain.
  EXPECT_EQ(queries_label()->text(), "2 queries loaded");
}

TEST_F(MapsTabQueriesTest, TheFirstStopFinishesTheCurrentQueryAndTheSecondStopsItsDetailPages) {
  // The first listing page is held, so the first query is surely extracting when Stop is pressed.
  std::atomic<bool> listing_released{false};
  // A second server holds the first listing, so its page can be delayed while the map service goes
  // on answering.
  LoopbackServer held;
  held.server().Get(R"(/maps/place/First/.*)", [&](const httplib::Request&, httplib::Response& response) {
    while (!listing_released && !held.stopping()) std::this_thread::sleep_for(10ms);
    response.set_content(listing_page("First Shop", "", "+1 555 0301"), "text/html");
  });
  held.start();
  FixtureMapService service;
  // The first link is a full address because it leads to the other server; the second is relative
  // and stays with the map service.
  service.search_results({{held.url("/maps/place/First/@1.5,2.5"), "/maps/place/Second/@3.5,4.5"}});
  service.place("Second", listing_page("Second Shop", "", "+1 555 0302"));
  service.serve_places();
  open_window(headless_map_service_settings(service.origin()));
  load_queries("queries.txt", "shop\tBath\nshop\tYork\n");
  click("start_btn");
  ASSERT_TRUE(QTest::qWaitFor([&] { return held.request_count() > 0; }, JOB_DEADLINE_MS));
  ASSERT_TRUE(QTest::qWaitFor([this] { return window_->maps_phase() == "extracting"; }, JOB_DEADLINE_MS));

  click("stop_btn");
  EXPECT_EQ(log_messages().back(),
            "Collection stop requested. Waiting for the current action, then processing all collected listings...");
  EXPECT_TRUE(window_->maps_stop_event().is_set());
  // The first press sets only the collection flag, so the detail pages of the query in hand would
  // still be finished.
  EXPECT_FALSE(window_->maps_extraction_stop_event().is_set());
  EXPECT_TRUE(widget("stop_btn")->isEnabled());
  click("stop_btn");
  EXPECT_EQ(log_messages().back(),
            "Detail extraction stop requested. Finishing the current listing and saving completed results...");
  EXPECT_FALSE(widget("stop_btn")->isEnabled());
  // Let go only now, so both stop flags are set before the worker can leave the first listing.
  listing_released = true;
  ASSERT_TRUE(wait_for_search_end());

  EXPECT_EQ(log_messages().back(),
            "Detail extraction stopped early. Extraction completed. Saved 1 new lead over 1 query.");
  // The first stop already rules out further queries; the second only shortens the one in hand.
  EXPECT_FALSE(log_messages().contains("Query 2/2: shop in York"));
  EXPECT_EQ(service.opened("Second"), 0);
  // The stopped query may have more listings, so both queries are still to do.
  EXPECT_FALSE(widget("maps_continue")->isHidden());
  EXPECT_TRUE(widget("maps_continue")->isEnabled());
  // The lead saved above is not in these figures, since the stopped query is not counted as
  // searched: 0 searched and 2 to go.
  EXPECT_EQ(widget<QLabel>("maps_account")->text(),
            "Run 1: 0 listings found, 0 saved, 0 duplicates, 0 failed.\n"
            "Queries: 0 searched, 0 failed, 2 not yet searched.");
}

TEST_F(MapsTabTest, AnUnfinishedMapRunIsOfferedAtStartUpAndContinueRunSearchesOnlyTheQueriesLeft) {
  FixtureMapService service;
  service.search_results_for("/maps/search/shop+York", {{"/maps/place/Third/@1,2", "/maps/place/Fourth/@1,2"}});
  service.place("Third", listing_page("Third Shop", "http://127.0.0.1:9/third", "+1 555 0403"));
  service.place("Fourth", listing_page("Fourth Shop", "http://127.0.0.1:9/fourth", "+1 555 0404"));
  service.serve_places();
  std::filesystem::create_directory(base_dir() / "data");
  {
    // The store and the queue live only in this block, so both are closed before the window opens
    // the same file.
    const SqliteDatabase db = store();
    const SqliteRunQueue queue(db.path());
    MapsJobRequest request;
    request.max_results = 5;
    request.enrich = false;
    request.queries = {{"shop", "Bath"}, {"shop", "York"}};
    const std::int64_t run = create_maps_run(queue, request, {}, {});
    // Takes the first pending query, Bath, and records it as searched with one listing found and
    // saved. That leaves York as the only work for the continued run.
    queue.finish_item(queue.next_items(run, WantedItems::pending, 0, 1).front(),
                      {false, "searched", "", {{"found", 1}, {"saved", 1}}});
  }
  open_window(headless_map_service_settings(service.origin()));
  ASSERT_FALSE(widget("maps_continue")->isHidden());
  // An unfinished run is offered at start-up, but its account stays empty until it is continued.
  EXPECT_TRUE(widget("maps_account")->property("text").toString().isEmpty());

  click("maps_continue");
  // The keyword and location fields were never filled in, so the query comes from the stored run.
  EXPECT_EQ(log_messages().back(), "Continuing run 1: 1 of 2 queries left to search...");
  EXPECT_FALSE(widget("maps_continue")->isEnabled());
  ASSERT_TRUE(wait_for_search_end());

  EXPECT_EQ(service.searches(), std::vector<std::string>{"/maps/search/shop+York"});
  EXPECT_EQ(column_texts(widget<QAbstractItemView>("leads_table"), 0), QStringList({"Third Shop", "Fourth Shop"}));
  // Covers the whole run: one listing recorded for Bath and two now found for York make 3. The
  // closing message counts only the 2 saved since the run was continued.
  const QString account = "Run 1: 3 listings found, 3 saved, 0 duplicates, 0 failed.";
  EXPECT_EQ(widget<QLabel>("maps_account")->text(), account);
  const QStringList messages = log_messages();
  // Guards the index two from the end, which a shorter log would make negative.
  ASSERT_GE(messages.size(), 2);
  EXPECT_EQ(messages[messages.size() - 2], account);
  EXPECT_EQ(messages.back(), "Extraction completed. Saved 2 new leads.");
  // With both queries searched nothing is left to continue, so the button goes away.
  EXPECT_TRUE(widget("maps_continue")->isHidden());
}

TEST_F(MapsTabTest, AKeywordOrLocationOfOnlyBlanksIsMissingInfo) {
  open_window();
  struct Case {
    QString keyword, location;
  };
  // Each case has at least one field that is empty once trimmed. The tab character in the second
  // counts as blank just as spaces do.
  for (const Case& c : {Case{"", "Leeds"}, Case{"bakery", " \t "}, Case{"   ", ""}}) {
    SCOPED_TRACE(c.keyword.toStdString() + "|" + c.location.toStdString());
    // Emptied for each case, so the one box expected below cannot be left over from the case
    // before.
    desktop_.boxes.clear();
    enter_search(c.keyword, c.location);
    click("start_btn");
    ASSERT_EQ(desktop_.boxes.size(), 1u);
    EXPECT_EQ(desktop_.last_box().kind, "warning");
    EXPECT_EQ(desktop_.last_box().title, "Missing info");
    EXPECT_EQ(desktop_.last_box().text, "Enter keyword and location.");
    // Refused before a run begins: the phase has not moved, and Start and Stop keep their idle
    // states.
    EXPECT_EQ(window_->maps_phase(), "idle");
    EXPECT_TRUE(widget("start_btn")->isEnabled());
    EXPECT_FALSE(widget("stop_btn")->isEnabled());
  }
}

}  // namespace
}  // namespace ft::test
