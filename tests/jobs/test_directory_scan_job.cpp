// The directory job end to end: loopback directory pages in headless Chromium, loopback company
// websites for the enrichment, and a real store in a temporary folder.
#include "jobs/directory_scan_job.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "directory/catalogue.h"
#include "jobs/directory_scan_address.h"
#include "store/sqlite_database.h"
#include "support/child_processes.h"
#include "support/loopback_server.h"
#include "support/temp_folder.h"

namespace ft {
namespace {

using test::LoopbackServer;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using namespace std::chrono_literals;

// The macro is wrapped in a path first so that the slash joins path parts; between two plain
// string literals it would not compile.
const std::filesystem::path FIXTURES = std::filesystem::path(FT_TEST_DATA_DIR) / "directory";

// Binary mode hands the bytes over unchanged. A file that cannot be opened gives an empty string,
// so a misspelt name shows up later as a page without listings.
std::string fixture(const std::string& name) {
  std::ifstream in(FIXTURES / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The search resumes behind the inserted value, so a value that contains the placeholder is not
// replaced again. The placeholder must not be empty: an empty one matches at any position and the
// loop would not end.
std::string replaced(std::string text, const std::string& placeholder, const std::string& value) {
  for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
  return text;
}

// The fast pacing is assigned as a whole and has to come first, or it would overwrite the
// time-outs set after it. It shortens waits but leaves time-outs at their defaults, which is why
// they are set here.
DirectoryScanOptions quick_options() {
  DirectoryScanOptions options;
  options.pacing = fast_harvest_pacing();
  options.pacing.navigation_timeout = 30s;
  options.pacing.robots.connect_timeout = 3000ms;
  options.pacing.robots.read_timeout = 3000ms;
  return options;
}

// Everything the job reported, in order.
struct Reports {
  std::vector<DirectoryRow> rows;
  std::vector<int> progress;
  std::vector<std::string> statuses;

  // The lambdas hold a pointer to this object, so it must outlive the run and stay where it is.
  // Assigning an empty Reports to it between runs is fine, since that clears the lists in place.
  JobCallbacks<DirectoryRow> callbacks() {
    JobCallbacks<DirectoryRow> callbacks;
    callbacks.result = [this](const DirectoryRow& row) { rows.push_back(row); };
    callbacks.progress = [this](int value) { progress.push_back(value); };
    callbacks.log = [this](const std::string& text) { statuses.push_back(text); };
    return callbacks;
  }
};

// Gives a test its own database, stop flag and two servers: one plays the directory, the other a
// company website that the directory links to. The stop flag is shared by the job, the tests and a
// page handler, so a stop can come from outside the job while it runs.
class DirectoryScanJob : public ::testing::Test {
 protected:
  void SetUp() override {
    acme.page("/", "<p>Write to sales@acme.test or hello@acme.test</p><a href='/contact'>Contact</a>");
    acme.page("/contact", "<p>Call +44 20 7946 0199</p>");
    acme.start();
    // The ports are known only at run time, so the page is stored with placeholders and gets the
    // real website addresses here.
    const std::string list_page = replaced(replaced(fixture("agencies_with_websites.html"), "{{ACME}}", acme_website),
                                           "{{QUIET}}", quiet_website);
    directory.page("/list", list_page);
    directory.page("/links", fixture("website_links.html"));
    // Serves the test of a failing harvest, which needs a page whose loading runs into the
    // navigation time-out.
    directory.stalled("/held");
    // The page answers the harvest's first scroll by asking the server, which presses Stop
    // before it answers: a stop that arrives while the page is being harvested.
    directory.page("/stop-on-scroll", list_page +
                                          "<script>window.scrollTo = () => { const request = new XMLHttpRequest();"
                                          " request.open('GET', '/scrolled', false); request.send(); };</script>");
    // The page's request is synchronous, so its script waits until this handler has set the flag
    // and answered; the scroll cannot return before the stop is in place. The scan is blocking the
    // test's thread meanwhile, so the flag is set from another one.
    directory.server().Get("/scrolled", [this](const httplib::Request&, httplib::Response& response) {
      stop.set();
      response.set_content("stopped", "text/plain");
    });
    directory.start();
  }

  // Runs after a failed assertion too, so a scan that ends early, fails or is stopped is also
  // checked for a browser process left running.
  void TearDown() override {
    EXPECT_THAT(test::children_left_after_a_grace(), IsEmpty()) << "a browser outlived the scan";
  }

  // Runs the job to its end with the fixture's shared flag, store and reports. It empties none of
  // them, so a test that scans twice clears the reports itself and finds the rows of the first run
  // still stored.
  JobOutcome scan(const std::string& path, bool enrich = true, std::size_t max_results = 50,
                  const DirectoryScanOptions& options = quick_options()) {
    return run_directory_scan({directory.url(path), max_results, "web agencies", enrich}, stop, database,
                              reports.callbacks(), options);
  }

  // The rows come back in the reverse of the order they were first saved in: after a scan of the
  // three listings, Acme is at index 2 and Profile Only Studio at index 0.
  std::vector<Record> stored() const { return database.get_directory_leads(); }

  // Members are destroyed in reverse order, so the folder must stay above the database: the
  // database is then closed before the folder goes.
  test::TempFolder folder;
  SqliteDatabase database{folder / "data" / "leads.db"};
  StopFlag stop;
  LoopbackServer acme;
  LoopbackServer directory;
  // Initialised from the server's port before SetUp starts that server, so this member has to stay
  // below acme.
  const std::string acme_website = "http://localhost:" + std::to_string(acme.port()) + "/";
  // Nothing listens on this port, so a visit to this website fails to connect.
  const std::string quiet_website = "http://localhost:" + std::to_string(test::closed_loopback_port()) + "/";
  Reports reports;
};

TEST_F(DirectoryScanJob, EnrichesEveryListedWebsiteAndSavesAndReportsEachRow) {
  const JobOutcome outcome = scan("/list");
  EXPECT_EQ(outcome.end, JobEnd::finished);
  EXPECT_EQ(outcome.message, "Directory scan completed: 3/3.");
  EXPECT_THAT(reports.statuses,
              ElementsAre("Checking the website's robots.txt rules...",
                          "No robots.txt restrictions found. Opening the public directory page...",
                          "Found 3 recognizable listings. Processing contacts...", "Processing 1/3: Acme Digital",
                          "Processing 2/3: Quiet Works", "Processing 3/3: Profile Only Studio"));
  // Whole percentages, rounded down: 1 of 3 gives 33, 2 of 3 gives 66 and 3 of 3 gives 100.
  EXPECT_THAT(reports.progress, ElementsAre(33, 66, 100));
  ASSERT_EQ(reports.rows.size(), 3u);

  const DirectoryRow& acme_row = reports.rows[0];
  EXPECT_EQ(acme_row.website, acme_website);
  // The card's address keeps its place ahead of the website's, and is not repeated.
  EXPECT_EQ(acme_row.email, "sales@acme.test, hello@acme.test");
  EXPECT_EQ(acme_row.phone, "+44 20 7946 0199");
  // The scan followed the link on the front page, and the phone number above stands on the page it
  // leads to.
  EXPECT_EQ(acme_row.contact_page, "http://localhost:" + std::to_string(acme.port()) + "/contact");
  EXPECT_EQ(acme_row.status, "Contacts found");

  // Its website cannot be reached, but the card showed a phone.
  const DirectoryRow& quiet_row = reports.rows[1];
  EXPECT_EQ(quiet_row.phone, "+44 20 7946 0303");
  EXPECT_EQ(quiet_row.contact_page, "");
  EXPECT_EQ(quiet_row.status, "Contacts found");

  // Without a website there is nothing to scan, so the row keeps the status it would have with
  // enrichment switched off.
  const DirectoryRow& profile_row = reports.rows[2];
  EXPECT_EQ(profile_row.website, "");
  EXPECT_EQ(profile_row.contact_page, "");
  EXPECT_EQ(profile_row.status, "Directory listing extracted");

  const std::vector<Record> rows = stored();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(from_record<DirectoryRow>(rows[2]).email, acme_row.email);
  EXPECT_EQ(rows[2].text("status"), "Contacts found");
  EXPECT_EQ(rows[1].text("status"), "Contacts found");
  EXPECT_EQ(rows[0].text("name"), "Profile Only Studio");
}

TEST_F(DirectoryScanJob, WithoutEnrichmentRowsKeepTheirHarvestAndASecondRunUpdatesThemInPlace) {
  EXPECT_EQ(scan("/list", false).message, "Directory scan completed: 3/3.");
  ASSERT_EQ(reports.rows.size(), 3u);
  EXPECT_EQ(reports.rows[0].email, "sales@acme.test");
  EXPECT_EQ(reports.rows[0].contact_page, "");
  EXPECT_EQ(reports.rows[0].status, "Directory listing extracted");
  // Proves that the company website was not visited at all, not merely that its contacts were left
  // out.
  EXPECT_EQ(acme.request_count(), 0u);
  const std::vector<Record> first = stored();

  // Clears the reports but not the store, so the second run meets the rows of the first.
  reports = {};
  EXPECT_EQ(scan("/list").message, "Directory scan completed: 3/3.");
  const std::vector<Record> second = stored();
  ASSERT_EQ(second.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(second[i].text("source_id"), first[i].text("source_id"));
  // An unchanged id shows that the row was updated; deleting it and inserting it again could have
  // given it a new one.
  EXPECT_EQ(second[2].text("id"), first[2].text("id"));
  EXPECT_EQ(second[2].text("email"), "sales@acme.test, hello@acme.test");
  EXPECT_EQ(second[2].text("status"), "Contacts found");
}

TEST_F(DirectoryScanJob, APageThatMayNotBeHarvestedEndsTheScanBeforeItStarts) {
  // The rules belong to a host, so this test needs a server of its own; the shared directory
  // server has no robots.txt page.
  LoopbackServer refusing;
  refusing.page("/robots.txt", "User-agent: *\nDisallow: /list\n", "text/plain");
  refusing.page("/list", fixture("website_links.html"));
  refusing.start();
  const JobOutcome refused =
      run_directory_scan({refusing.url("/list"), 50, "", true}, stop, database, reports.callbacks(), quick_options());
  EXPECT_EQ(refused.end, JobEnd::not_started);
  EXPECT_EQ(refused.message, "Directory scan not started: This URL is disallowed by the website's robots.txt rules");
  // The listing page was not requested: the rules are read and applied before the browser opens
  // the address.
  EXPECT_THAT(refusing.paths(), ElementsAre("/robots.txt"));

  const JobOutcome invalid =
      run_directory_scan({"not a directory", 50, "", true}, stop, database, reports.callbacks(), quick_options());
  EXPECT_EQ(invalid.end, JobEnd::not_started);
  EXPECT_EQ(invalid.message, "Directory scan not started: Enter a valid HTTP or HTTPS directory URL.");

  // Covers both refused runs at once, since they share the reports. The status texts are left out
  // because a run may log that it is checking the rules before it is refused.
  EXPECT_TRUE(reports.rows.empty());
  EXPECT_TRUE(reports.progress.empty());
  EXPECT_TRUE(stored().empty());
}

TEST_F(DirectoryScanJob, ARedirectedPageIsJudgedAndStoredUnderTheAddressItEndedAt) {
  LoopbackServer site;
  site.page("/robots.txt", "User-agent: *\nDisallow: /private\n", "text/plain");
  site.redirect("/redirect", "/private/list");
  site.page("/private/list", fixture("website_links.html"));
  site.redirect("/moved", "/list");
  site.page("/list", fixture("website_links.html"));
  site.start();

  // The rules allow /redirect itself and forbid its target under /private, so a check made only on
  // the requested address would let this page through.
  const JobOutcome refused =
      run_directory_scan({site.url("/redirect"), 50, "", false}, stop, database, reports.callbacks(), quick_options());
  EXPECT_EQ(refused.end, JobEnd::not_started);
  EXPECT_EQ(refused.message, "Directory scan not started: This URL is disallowed by the website's robots.txt rules");
  EXPECT_TRUE(reports.rows.empty());
  EXPECT_TRUE(stored().empty());

  // The refused run stored nothing, so the two rows counted below come from this run alone.
  const JobOutcome moved =
      run_directory_scan({site.url("/moved"), 50, "", false}, stop, database, reports.callbacks(), quick_options());
  EXPECT_EQ(moved.message, "Directory scan completed: 2/2.");
  const std::vector<Record> rows = stored();
  ASSERT_EQ(rows.size(), 2u);
  // The stored location is where the redirect ended, /list, and not the /moved that was asked for.
  for (const Record& row : rows) EXPECT_EQ(row.text("location"), site.url("/list"));
  EXPECT_EQ(rows[1].text("name"), "Acme Digital");
  EXPECT_EQ(rows[1].text("source_url"), site.url("/company/acme-digital"));
  EXPECT_EQ(rows[0].text("name"), "Labelled Elsewhere");
  // This listing is stored under the address of the list page, while the one above has a page of
  // its own. Both addresses start from the final page.
  EXPECT_EQ(rows[0].text("source_url"), site.url("/list"));
}

TEST_F(DirectoryScanJob, AStopDuringTheHarvestCountsWhatWasFoundButProcessesNoRow) {
  const JobOutcome outcome = scan("/stop-on-scroll", false);
  EXPECT_EQ(outcome.end, JobEnd::finished);
  // Asserted rather than expected because back() on an empty vector is undefined.
  ASSERT_GE(reports.statuses.size(), 3u);
  EXPECT_EQ(reports.statuses.back(), "Found 3 recognizable listings. Processing contacts...");
  // The total counts what the harvest had found and the first number what was processed, hence
  // 0/3. A stop is a normal end, so the job finishes instead of failing.
  EXPECT_EQ(outcome.message, "Directory scan stopped after 0/3. Directory scan completed: 0/3.");
  EXPECT_TRUE(reports.rows.empty());
  EXPECT_TRUE(reports.progress.empty());
  EXPECT_TRUE(stored().empty());
}

TEST_F(DirectoryScanJob, AStopBeforeTheFirstCycleFindsNothingAndIsNoError) {
  // With the flag set before the run, the harvest collects nothing and both numbers are 0.
  stop.set();
  const JobOutcome outcome = scan("/list");
  EXPECT_EQ(outcome.message, "Directory scan stopped after 0/0. Directory scan completed: 0/0.");
  EXPECT_EQ(reports.statuses.back(), "Found 0 recognizable listings. Processing contacts...");
  // Progress is reported per processed row, so no percentage of zero rows has to be worked out.
  EXPECT_TRUE(reports.progress.empty());
}

TEST_F(DirectoryScanJob, AStopDuringAWebsiteScanSavesThatRowAsStoppedAndEndsTheLoop) {
  JobCallbacks<DirectoryRow> callbacks = reports.callbacks();
  // Replaces the recording callback, so it has to record the text itself. The job logs this line
  // before it scans the website, which means the scan already sees the flag.
  callbacks.log = [&](const std::string& text) {
    reports.statuses.push_back(text);
    if (text == "Processing 1/3: Acme Digital") stop.set();  // as if pressed while its website is scanned
  };
  const JobOutcome outcome =
      run_directory_scan({directory.url("/list"), 50, "", true}, stop, database, callbacks, quick_options());
  // The interrupted row is saved and counts as processed, so the result is 1/3 and the progress
  // 33; rows 2 and 3 are not begun.
  EXPECT_EQ(outcome.message, "Directory scan stopped after 1/3. Directory scan completed: 1/3.");
  ASSERT_EQ(reports.rows.size(), 1u);
  // Stopped wins over "Contacts found", although the card's own e-mail address is kept.
  EXPECT_EQ(reports.rows[0].status, "Stopped");
  EXPECT_EQ(reports.rows[0].email, "sales@acme.test");
  EXPECT_THAT(reports.progress, ElementsAre(33));
  ASSERT_EQ(stored().size(), 1u);
  EXPECT_EQ(stored()[0].text("status"), "Stopped");
}

TEST_F(DirectoryScanJob, ARowThatCannotBeSavedIsShownWithTheReasonCountedAndTheStoreKeepsItsOldRow) {
  EXPECT_EQ(scan("/list", false).unsaved, 0u);
  // 200 characters, longer than the 140 that a status keeps of a reason, so the cut is tested too.
  const std::string reason(200, 'r');
  // Triggers are stored in the database file, so those made through this second connection also
  // act on the job's own.
  sqlite3* connection = nullptr;
  ASSERT_EQ(sqlite3_open((folder / "data" / "leads.db").c_str(), &connection), SQLITE_OK);
  // Both inserts and updates are blocked, so saving fails whichever way the store writes a row it
  // already knows. RAISE(ABORT) undoes the statement and passes the reason on as the error text.
  const std::string refuse_writes =
      "CREATE TRIGGER refuse_insert BEFORE INSERT ON directory_leads BEGIN SELECT RAISE(ABORT, '" + reason +
      "'); END; CREATE TRIGGER refuse_update BEFORE UPDATE ON directory_leads BEGIN SELECT RAISE(ABORT, '" + reason +
      "'); END;";
  ASSERT_EQ(sqlite3_exec(connection, refuse_writes.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(connection);

  reports = {};
  const JobOutcome outcome = scan("/list");
  EXPECT_EQ(outcome.message, "Directory scan completed: 3/3.");
  // Rows that could not be saved still count as processed, so the message says 3/3 and the loss
  // shows in this count.
  EXPECT_EQ(outcome.unsaved, 3u);
  ASSERT_EQ(reports.rows.size(), 3u);
  for (const DirectoryRow& row : reports.rows) {
    EXPECT_EQ(row.status, "Could not save result: " + reason.substr(0, 140));
  }
  EXPECT_EQ(reports.rows[0].email, "sales@acme.test, hello@acme.test");
  // The reported row above has both addresses, while the store still holds the single one from the
  // first run.
  EXPECT_EQ(stored()[2].text("email"), "sales@acme.test");
}

TEST_F(DirectoryScanJob, AFailingHarvestEndsTheScanAsFailedAndClosesTheBrowser) {
  DirectoryScanOptions options = quick_options();
  // The page at /held does not finish loading, so a short limit brings the failure after 2 seconds
  // instead of 30.
  options.pacing.navigation_timeout = 2s;
  const JobOutcome outcome = scan("/held", true, 50, options);
  EXPECT_EQ(outcome.end, JobEnd::failed);
  // Only the start is compared, because the rest is the text of the underlying error.
  EXPECT_THAT(outcome.message, StartsWith("Directory scan failed: "));
  EXPECT_TRUE(stored().empty());
}

TEST_F(DirectoryScanJob, AWebsiteScanThatThrowsFailsOnlyItsOwnRow) {
  DirectoryScanOptions options = quick_options();
  // The return type is spelled out because a body that only throws would be deduced as void, which
  // does not fit a scanner that returns findings.
  options.scanner = [](std::string_view, std::function<bool()>) -> ContactFindings {
    throw std::runtime_error("unreadable link " + std::string(300, 'x'));
  };
  EXPECT_EQ(scan("/list", true, 50, options).message, "Directory scan completed: 3/3.");
  ASSERT_EQ(reports.rows.size(), 3u);
  // The card's e-mail and phone still count as contacts found.
  EXPECT_EQ(reports.rows[0].status, "Contacts found");
  EXPECT_EQ(reports.rows[1].status, "Contacts found");
  EXPECT_EQ(stored().size(), 3u);
}

// The limit already applies to the harvest: one listing is found, so the total is 1 and the first
// row brings the progress to 100. The status text also switches to the singular.
TEST_F(DirectoryScanJob, MaxLeadsOneProcessesOneRow) {
  EXPECT_EQ(scan("/list", false, 1).message, "Directory scan completed: 1/1.");
  EXPECT_EQ(reports.statuses[2], "Found 1 recognizable listing. Processing contacts...");
  EXPECT_THAT(reports.progress, ElementsAre(100));
}

struct MergeCase {
  std::vector<std::string> values;
  std::string merged;
};

// The values are passed on as a braced list, whose length is fixed in the source, so each count
// used by the cases needs a branch of its own.
std::string merge_of(const std::vector<std::string>& values) {
  switch (values.size()) {
    case 2:
      return _merge_contact_values({values[0], values[1]});
    case 3:
      return _merge_contact_values({values[0], values[1], values[2]});
    default:
      // A case with another number of values stops the test with an exception instead of passing
      // on a wrong merge.
      throw std::logic_error("add an arity");
  }
}

TEST(MergeContactValues, KeepsTheFirstSpellingOfEachItemInOrder) {
  const std::vector<MergeCase> cases = {
      {{"", ""}, ""},
      {{"a@x.test", ""}, "a@x.test"},
      {{"", "b@x.test, a@x.test"}, "b@x.test, a@x.test"},
      {{"Sales@X.test, a@x.test", "b@x.test, sales@x.test"}, "Sales@X.test, a@x.test, b@x.test"},
      {{" a@x.test ,,  ,b@x.test,", "\u00a0c@x.test\t"}, "a@x.test, b@x.test, c@x.test"},
      {{"A@X.TEST", "a@x.test", "a@X.test"}, "A@X.TEST"},
      {{"+1 555 0100", "+1 555 0100, +1 555 0199"}, "+1 555 0100, +1 555 0199"},
      {{"\u00c9COLE@x.test", "\u00e9cole@x.test"}, "\u00c9COLE@x.test"},
  };
  for (const auto& merge_case : cases) EXPECT_EQ(merge_of(merge_case.values), merge_case.merged);
}

struct StatusCase {
  DirectoryRow row;
  ContactFindings findings;
  std::string status;
};

TEST(EnrichedDirectoryRow, SetsTheStatusFromTheMergedContactsAndTheScan) {
  DirectoryRow with_phone;
  with_phone.phone = "+1 555 0100";
  with_phone.status = "Listing found";
  DirectoryRow bare;
  bare.status = "Listing found";
  ContactFindings failed;
  failed.scan_status = "Failed: timed out";
  ContactFindings stopped;
  stopped.scan_status = "Stopped";
  stopped.email = "a@x.test";
  // Its scan status is left at the default, so the row's own status stands.
  ContactFindings unnamed;
  // The rows fix the order of precedence: Stopped comes first, then "Contacts found" if the merged
  // row has a contact, then the status of the scan, and last the status the row already had.
  const std::vector<StatusCase> cases = {
      {with_phone, failed, "Contacts found"},
      {bare, failed, "Failed: timed out"},
      {with_phone, stopped, "Stopped"},
      {bare, unnamed, "Listing found"},
  };
  for (const auto& status_case : cases) {
    EXPECT_EQ(enriched_directory_row(status_case.row, status_case.findings).status, status_case.status);
  }

  DirectoryRow row = with_phone;
  row.email = "a@x.test";
  row.social_links = "https://x.com/acme";
  row.contact_page = "https://acme.test/old";
  // The values are given by position, so a change in the order of the fields of ContactFindings
  // changes what this test feeds in.
  ContactFindings findings{"b@x.test, A@x.test", "", "+1 555 0199", "https://x.com/acme, https://facebook.com/acme", "",
                           "No contacts found",  1};
  const DirectoryRow enriched = enriched_directory_row(row, findings);
  EXPECT_EQ(enriched.email, "a@x.test, b@x.test");
  EXPECT_EQ(enriched.phone, "+1 555 0100, +1 555 0199") << "the extra phones stand in for a missing phone list";
  EXPECT_EQ(enriched.social_links, "https://x.com/acme, https://facebook.com/acme");
  // Unlike the lists above, the contact page is not merged: the scan's value replaces the old one
  // even when it is empty.
  EXPECT_EQ(enriched.contact_page, "");
  // The scan itself reported "No contacts found", but the merged row has contacts and they decide.
  EXPECT_EQ(enriched.status, "Contacts found");
}

TEST(DirectoryScanAddress, TakesThePastedAddressOrBuildsTheProvidersAnew) {
  // For custom, the country and the service are ignored and the pasted address is returned with
  // the blanks around it removed.
  EXPECT_EQ(directory_scan_address("custom", "Germany", "anything", "  https://dir.test/list \t"),
            "https://dir.test/list");
  EXPECT_EQ(directory_scan_address("custom", "", "", " \u3000 "), "");
  // For a named provider the pasted address is ignored and the address is built from the country
  // and the service.
  EXPECT_EQ(directory_scan_address("goodfirms", "Global / All Countries", "SEO agencies", "https://ignored.test/"),
            build_directory_url("goodfirms", "Global / All Countries", "SEO agencies"));
  EXPECT_THROW(directory_scan_address("goodfirms", "Global / All Countries", "underwater basket weaving", ""),
               InvalidArgument);
}

TEST(FastHarvestPacing, ShortensTheWaitsButNotTheTimeOuts) {
  // A default-constructed pacing supplies the time-outs to compare with, so this test follows a
  // change of those defaults; the two shortened waits are fixed numbers.
  const HarvestPacing product;
  const HarvestPacing fast = fast_harvest_pacing();
  EXPECT_EQ(fast.settle_wait, 350ms);
  EXPECT_EQ(fast.scroll_wait, 120ms);
  EXPECT_EQ(fast.navigation_timeout, product.navigation_timeout);
  EXPECT_EQ(fast.body_text_timeout, product.body_text_timeout);
  EXPECT_EQ(fast.robots.read_timeout, product.robots.read_timeout);
}

}  // namespace
}  // namespace ft
