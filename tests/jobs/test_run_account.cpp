/*
 * Checks how a finished scan row is sorted into one outcome, and how the counts of a run become
 * the lines shown to the user and the ordered name and number pairs. Both kinds of run start from
 * a RunSummary: a website scan is described from its account map and pending, a map run from its
 * counts map plus the done, failed and pending queries. Counts absent from a map are reported as
 * 0.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/scan_outcome.h"
#include "jobs/run_account.h"

namespace ft {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

TEST(ScanOutcome, TheRowTellsWhatTheScanFoundOrWhyItFailed) {
  // A stopped or failed status decides before the contacts do, so a stopped row with an e-mail is
  // still stopped. Otherwise an e-mail outranks a phone, and a link alone counts as nothing found
  // even though the status says "Contacts found". A bare "Failed" that gives no reason falls under
  // not_html.
  const struct {
    ScanRow row;
    ScanOutcome outcome;
  } cases[] = {
      {{"https://a.test/", "desk@a.test", "+44 1", "", "", "Contacts found (2 pages scanned)"}, ScanOutcome::emails},
      {{"https://a.test/", "", "+44 1", "", "", "Contacts found (1 page scanned)"}, ScanOutcome::phones_only},
      {{"https://a.test/", "", "", "https://x.test/a", "", "Contacts found (1 page scanned)"},
       ScanOutcome::nothing_found},
      {{"https://a.test/", "", "", "", "", "No contacts found (1 page scanned)"}, ScanOutcome::nothing_found},
      {{"https://a.test/", "", "", "", "", "Failed: Failed to connect to a.test port 443: Connection refused"},
       ScanOutcome::could_not_connect},
      {{"https://a.test/", "", "", "", "", "Failed: SSL certificate problem: self-signed certificate"},
       ScanOutcome::could_not_connect},
      {{"https://a.test/", "", "", "", "", "Failed: Connection timed out after 5001 milliseconds"},
       ScanOutcome::timed_out},
      {{"https://a.test/", "", "", "", "", "Failed: Read timed out: no data from http://a.test/ for 12000 ms"},
       ScanOutcome::timed_out},
      {{"https://a.test/", "", "", "", "", "Failed: HTTP error 503 Service Unavailable for http://a.test/"},
       ScanOutcome::http_error},
      {{"https://a.test/", "", "", "", "", "Failed: Unsupported content type: application/pdf"}, ScanOutcome::not_html},
      {{"https://a.test/", "", "", "", "", "Failed"}, ScanOutcome::not_html},
      {{"https://a.test/", "desk@a.test", "", "", "", "Stopped (1 page scanned)"}, ScanOutcome::stopped},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scan_outcome(c.row), c.outcome) << c.row.status;
  }
}

TEST(RunAccount, AWebsiteScanIsCountedByOutcomeWithEveryFailureKind) {
  RunSummary run;
  run.id = 12;
  run.pending = 3;
  // The 3 failed in the first line are the sum of the kinds in the second: 2 HTTP errors and 1
  // time-out.
  run.account = {{"emails", 1}, {"http_error", 2}, {"timed_out", 1}, {"nothing_found", 4}};
  EXPECT_THAT(website_scan_account_lines(run),
              ElementsAre("Run 12: 1 website with e-mails, 0 with phones only, 4 with nothing found, 3 failed, "
                          "3 not yet scanned.",
                          "Failed: 0 could not connect, 1 timed out, 2 HTTP error, 0 not HTML."));
  // The pairs come in a fixed order with the zeros filled in, not in the order of the map.
  EXPECT_THAT(website_scan_account(run), ElementsAre(Pair("emails", 1), Pair("phones_only", 0),
                                                     Pair("nothing_found", 4), Pair("could_not_connect", 0),
                                                     Pair("timed_out", 1), Pair("http_error", 2), Pair("not_html", 0)));

  // With nothing pending the "not yet scanned" part goes, and with no failure the second line goes
  // too.
  run.pending = 0;
  run.account = {{"phones_only", 2}};
  EXPECT_THAT(website_scan_account_lines(run),
              ElementsAre("Run 12: 0 websites with e-mails, 2 with phones only, 0 with nothing found, 0 failed."));
}

TEST(RunAccount, AMapRunCountsTheListingsOfItsFinishedQueriesAndNamesTheQueriesLeft) {
  RunSummary run;
  run.kind = "maps";
  run.id = 4;
  run.done = 3;
  // The three ends of a listing add up to those found: 37 + 1 + 2 = 40.
  run.counts = {{"duplicates", 1}, {"failed", 2}, {"found", 40}, {"saved", 37}};
  EXPECT_THAT(run_account_lines(run), ElementsAre("Run 4: 40 listings found, 37 saved, 1 duplicate, 2 failed."));
  EXPECT_THAT(run_account(run),
              ElementsAre(Pair("found", 40), Pair("saved", 37), Pair("duplicates", 1), Pair("failed", 2)));

  // This failed counts queries, while the "failed" entry in counts is about listings. The queries
  // line appears once some query has failed or is left.
  run.failed = 1;
  run.pending = 2;
  run.counts = {{"found", 1}};
  EXPECT_THAT(run_account_lines(run), ElementsAre("Run 4: 1 listing found, 0 saved, 0 duplicates, 0 failed.",
                                                  "Queries: 3 searched, 1 failed, 2 not yet searched."));
}

}  // namespace
}  // namespace ft
