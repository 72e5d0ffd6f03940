/*
 * Runs the maps scraper with a real browser child process against services on loopback, and checks
 * the exact log lines, phases, leads and page requests that come out. A test fills the fixture
 * service with result links and listing pages, starts it with serve_places(), builds a scraper on
 * its origin and runs one query or a list of them. What the scraper reports comes back through
 * callbacks into lists of the fixture, which the test compares when the run has returned. Stops,
 * failures and killed browsers are mostly triggered from inside those callbacks or a server's
 * handler, so that they hit a known moment of the run.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "browser/browser_error.h"
#include "maps/fixture_map_service.h"
#include "maps/google_maps_scraper.h"
#include "support/child_processes.h"
#include "support/loopback_server.h"
#include "web/site_scan.h"

namespace ft {
namespace {

using test::FixtureMapService;
using test::listing_page;
using Lines = std::vector<std::string>;
using LeadOutcome = GoogleMapsScraper::LeadOutcome;

// Runs at test speed, headless, against the fixture service.
class MapsScraperTest : public ::testing::Test {
 protected:
  // Logs, phases and (unless on_lead is given) leads go to the fixture's lists.
  GoogleMapsScraper::Callbacks callbacks(std::function<bool(const Lead&)> on_lead = {}) {
    // An empty std::function tests false, so a caller that passes nothing gets the collecting
    // default. A caller that passes its own function must fill leads_ itself if the test reads it.
    if (!on_lead) {
      on_lead = [this](const Lead& lead) {
        leads_.push_back(lead);
        return true;
      };
    }
    // The bool of on_lead becomes the outcome: true is counted and logged as saved, false as a
    // duplicate. extraction_stopped is not set here; tests that stop extraction separately from
    // collection assign it on the returned object. The lambdas hold the fixture's `this`, so a
    // scraper built from them must not outlive the test.
    return {.log = [this](const std::string& line) { logs_.push_back(line); },
            .lead = [on_lead = std::move(on_lead)](
                        const Lead& lead) { return on_lead(lead) ? LeadOutcome::saved : LeadOutcome::duplicate; },
            .stopped = [this] { return collection_stop_.load(); },
            .phase = [this](const std::string& phase) { phases_.push_back(phase); }};
  }

  // Takes the service's origin at the time of the call, so the tests call serve_places() before
  // they build a scraper.
  GoogleMapsScraper scraper_with(GoogleMapsScraper::Callbacks callbacks) {
    GoogleMapsScraper::Options options;
    options.origin = service_.origin();
    options.headless = true;
    // The values are given by position, so this list has to follow the order in which the pacing's
    // fields are declared.
    options.pacing = {std::chrono::milliseconds(0), std::chrono::milliseconds(20), std::chrono::milliseconds(20),
                      std::chrono::milliseconds(300), 0.03};
    return GoogleMapsScraper(std::move(callbacks), options);
  }

  GoogleMapsScraper scraper(std::function<bool(const Lead&)> on_lead = {}) {
    return scraper_with(callbacks(std::move(on_lead)));
  }

  // The fixture's logs and phases; every lead is kept and nothing stops the run.
  GoogleMapsScraper::Callbacks callbacks_never_stopped() {
    // The lead function given here replaces the collecting default, so leads_ stays empty with
    // these callbacks and the tests that use them judge the run by its logs.
    auto never_stopped = callbacks([](const Lead&) { return true; });
    // Replaces the check of collection_stop_, which then has no effect on the run.
    never_stopped.stopped = [] { return false; };
    return never_stopped;
  }

  FixtureMapService service_;
  Lines logs_;
  Lines phases_;
  std::vector<Lead> leads_;
  // Read through the `stopped` callback during a run, and set by a test before the run or from
  // within another callback.
  std::atomic<bool> collection_stop_{false};
};

// Three of the five links lead to Alpha and differ only in the query parameters authuser and x.
// They count as one listing, which leaves Alpha, Beta and Gamma: "Found listing" stops at 3. The
// limit of 25 is not reached, so collection ends because the feed stops growing.
TEST_F(MapsScraperTest, CollectsAcrossScrollsThenReadsEveryListing) {
  service_.search_results({{"/maps/place/Alpha/@41.9,12.49,17z?hl=en&authuser=0",
                            "/maps/place/Alpha/@41.9,12.49,17z?hl=en&authuser=1", "/maps/place/Beta/@41.8,12.4,17z"},
                           {"/maps/place/Alpha/@41.9,12.49,17z?hl=en&x=2", "/maps/place/Gamma/data=1"}});
  service_.place("Alpha", listing_page("Alpha Pizza", "http://alpha.test/home", "+39 06 123"));
  service_.place("Beta", listing_page("Beta Pizza", "", "+39 06 456"));
  // The address changes on the client after load; the lead takes the current one.
  service_.place("Gamma", listing_page("Gamma Pizza", "", "") +
                              "<script>history.replaceState(null, '', '/maps/place/Gamma/@45.46,9.19,15z');</script>");
  service_.serve_places();

  // Answering false for Beta plays the store that already has it. The lead is still handed over
  // and recorded, hence three leads but "Saved: 2. Duplicates skipped: 1."
  auto run = scraper([this](const Lead& lead) {
    leads_.push_back(lead);
    return lead.name != "Beta Pizza";
  });
  // The blank after "Rome" is deliberate: it is missing from the search path and from the log
  // line, while the lead keeps the location exactly as it was given.
  run.run("pizza", "Rome ", 25, /*enrich=*/false);

  EXPECT_EQ(service_.searches(), Lines{"/maps/search/pizza+Rome"});
  EXPECT_EQ(phases_, (Lines{"collecting", "extracting", "finished"}));
  EXPECT_EQ(logs_, (Lines{"Opening Google Maps search directly: pizza Rome", "Collecting result links...",
                          "Found listing 1", "Found listing 2", "Found listing 3", "No more new listings found.",
                          "Opening 3 business detail pages...", "Extracting 1/3", "Saved: Alpha Pizza",
                          "Extracting 2/3", "Duplicate skipped: Beta Pizza", "Extracting 3/3", "Saved: Gamma Pizza",
                          "Run finished. Saved: 2. Duplicates skipped: 1."}));
  ASSERT_EQ(leads_.size(), 3u);
  const Lead& alpha = leads_[0];
  // The listing page pads the name with blanks, has two blanks inside "Pizza  restaurant" and a
  // line break in the address. The expected values show that the ends are trimmed and inner
  // whitespace is collapsed to one blank.
  EXPECT_EQ(alpha.name, "Alpha Pizza");
  EXPECT_EQ(alpha.category, "Pizza restaurant");
  EXPECT_EQ(alpha.address, "Via Roma 1, Rome");
  EXPECT_EQ(alpha.phone, "+39 06 123");
  EXPECT_EQ(alpha.website, "http://alpha.test/home");
  EXPECT_EQ(alpha.rating, "4.5");
  // The page offers both the text "(120)" and the label "120 reviews"; the lead carries the text,
  // parentheses included.
  EXPECT_EQ(alpha.review_count, "(120)");
  EXPECT_EQ(alpha.opening_hours, "Open \u00b7 Closes 22:00");
  // authuser=0 is gone from the address while hl=en is kept.
  EXPECT_EQ(alpha.maps_url, service_.origin() + "/maps/place/Alpha/@41.9,12.49,17z?hl=en");
  // Coordinates are the text between "@" and the zoom in the address, kept as strings, so
  // "@41.9,12.49,17z" gives "41.9" and "12.49" without any rounding.
  EXPECT_EQ(alpha.latitude, "41.9");
  EXPECT_EQ(alpha.longitude, "12.49");
  EXPECT_EQ(alpha.keyword, "pizza");
  EXPECT_EQ(alpha.location, "Rome ");
  EXPECT_TRUE(alpha.email.empty() && alpha.phone_extra.empty() && alpha.social_links.empty() &&
              alpha.contact_page.empty());
  // The time of extraction differs in each run, so only its form is checked: date, "T", time, and
  // optionally six digits of a second's fraction.
  EXPECT_TRUE(std::regex_match(alpha.extracted_at, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{6})?)")))
      << alpha.extracted_at;
  EXPECT_EQ(leads_[1].website, "");
  EXPECT_EQ(leads_[2].maps_url, service_.origin() + "/maps/place/Gamma/@45.46,9.19,15z");
  EXPECT_EQ(leads_[2].latitude, "45.46");
  EXPECT_EQ(leads_[2].longitude, "9.19");
  EXPECT_EQ(leads_[2].phone, "");
  // One request for each name shows that the repeated Alpha links were merged before the detail
  // pages were opened, not after.
  for (const char* name : {"Alpha", "Beta", "Gamma"}) EXPECT_EQ(service_.opened(name), 1) << name;
  // Two passes found listings; six more without growth follow, the last of them without a scroll.
  // (The second batch may come a pass late on a busy machine, which adds one.)
  EXPECT_GE(service_.scrolls(), 7);
}

// The first batch already holds two links, so the limit has to cut within a batch. Reaching it
// also ends collection without the line "No more new listings found.", because the feed is not
// searched further.
TEST_F(MapsScraperTest, MaxResultsOneOpensExactlyOneListing) {
  service_.search_results({{"/maps/place/Alpha/@1.5,2.5", "/maps/place/Beta/@1.5,2.5"}});
  service_.place("Alpha", listing_page("Alpha", "", "1"));
  service_.place("Beta", listing_page("Beta", "", "2"));
  service_.serve_places();
  scraper().run("cafe", "Oslo", 1, false);
  EXPECT_EQ(logs_, (Lines{"Opening Google Maps search directly: cafe Oslo", "Collecting result links...",
                          "Found listing 1", "Opening 1 business detail pages...", "Extracting 1/1", "Saved: Alpha",
                          "Run finished. Saved: 1. Duplicates skipped: 0."}));
  EXPECT_EQ(service_.opened("Alpha"), 1);
  EXPECT_EQ(service_.opened("Beta"), 0);
}

// An empty result is a normal end of a run, not a failure: the extracting phase is still entered
// with 0 pages and the closing summary is still logged.
TEST_F(MapsScraperTest, NoListingsEndsAfterSixPassesWithoutGrowth) {
  service_.search_results({{}});
  service_.serve_places();
  scraper().run("nothing", "here", 25);
  EXPECT_EQ(logs_, (Lines{"Opening Google Maps search directly: nothing here", "Collecting result links...",
                          "No more new listings found.", "Opening 0 business detail pages...",
                          "Run finished. Saved: 0. Duplicates skipped: 0."}));
  EXPECT_EQ(phases_, (Lines{"collecting", "extracting", "finished"}));
  // Six passes, each but the last followed by a scroll.
  EXPECT_EQ(service_.scrolls(), 5);
}

// The search page is opened even though the stop is already set, because the stop is looked at
// only once collection begins. Nothing is collected from the link that the feed does hold, so
// Alpha is not opened.
TEST_F(MapsScraperTest, CollectionStoppedBeforeTheFirstPass) {
  service_.search_results({{"/maps/place/Alpha/@1.5,2.5"}});
  service_.serve_places();
  collection_stop_ = true;
  auto extraction_going_on = callbacks();
  // Keeps extraction going while collection is stopped, so the run goes through its extraction
  // step with the 0 listings it has rather than ending on an extraction stop.
  extraction_going_on.extraction_stopped = [] { return false; };
  auto run = scraper_with(extraction_going_on);
  run.run("a", "b", 5);
  EXPECT_EQ(logs_, (Lines{"Opening Google Maps search directly: a b", "Collecting result links...",
                          "Collection stopped with 0 listings. Processing collected listings...",
                          "Opening 0 business detail pages...", "Run finished. Saved: 0. Duplicates skipped: 0."}));
  EXPECT_EQ(service_.opened("Alpha"), 0);
}

// The same kind of challenge has two outcomes. On the search page it costs a pause, after which
// run() goes on collecting although the text is still there; run_queries() gives up such a query
// instead. On a detail page it ends the run, so Beta is not opened and Alpha is not saved. The
// texts also vary in capitals, and one is split by a line break and a tag, so the detection has to
// cope with both.
TEST_F(MapsScraperTest, ChallengesPauseOnTheSearchPageAndStopOnADetailPage) {
  service_.search_results({{"/maps/place/Alpha/@1.5,2.5", "/maps/place/Beta/@1.5,2.5"}},
                          "<p>Our systems have detected Unusual Traffic from your network.</p>");
  service_.place("Alpha", "<h1>Alpha</h1><p>Please verify you are\n<b>human</b></p>");
  service_.place("Beta", listing_page("Beta", "", "2"));
  service_.serve_places();
  // The product's waits, asked for but not slept.
  std::vector<std::chrono::milliseconds> waits;
  GoogleMapsScraper::Options options;
  options.origin = service_.origin();
  options.headless = true;
  options.pacing.slow_motion = std::chrono::milliseconds(0);
  // Takes the place of sleeping, so the test sees the full durations at once. It also means the
  // challenge is still on the page when the 60 s pause "ends".
  options.wait = [&](std::chrono::milliseconds duration) { waits.push_back(duration); };
  GoogleMapsScraper run(callbacks_never_stopped(), options);
  run.run("x", "y", 2);
  EXPECT_EQ(logs_, (Lines{"Opening Google Maps search directly: x y",
                          "CAPTCHA/verification detected. Solve manually if shown. Waiting 60 seconds.",
                          "Collecting result links...", "Found listing 1", "Found listing 2",
                          "Opening 2 business detail pages...", "Extracting 1/2", "CAPTCHA detected. Stopping safely.",
                          "Run finished. Saved: 0. Duplicates skipped: 0."}));
  // Beta has a good page of its own; it stays unopened only because the challenge on Alpha ended
  // the run.
  EXPECT_EQ(service_.opened("Beta"), 0);
  EXPECT_EQ(phases_.back(), "finished");
  // 8 s after the search page, the 60 s pause, 2-4 s after the one collection pass, 5 s after
  // the detail page; no pause after the challenge ended the run.
  ASSERT_EQ(waits.size(), 4u);
  // Unlike the others, the third pause has a range rather than one value, hence the pair of bounds
  // for waits[2].
  EXPECT_EQ(waits[0], std::chrono::milliseconds(8000));
  EXPECT_EQ(waits[1], std::chrono::milliseconds(60000));
  EXPECT_GE(waits[2], std::chrono::milliseconds(2000));
  EXPECT_LE(waits[2], std::chrono::milliseconds(4000));
  EXPECT_EQ(waits[3], std::chrono::milliseconds(5000));
}

// An exception out of the lead callback is confined to its listing. Alpha ends up neither saved
// nor skipped as a duplicate, so the summary counts 1 and 0 for two listings.
TEST_F(MapsScraperTest, AFailingListingIsLoggedAndTheRunGoesOn) {
  service_.search_results({{"/maps/place/Alpha/@1.5,2.5", "/maps/place/Beta/@1.5,2.5"}});
  service_.place("Alpha", listing_page("Alpha", "", "1"));
  service_.place("Beta", listing_page("Beta", "", "2"));
  service_.serve_places();
  scraper([this](const Lead& lead) -> bool {
    if (lead.name == "Alpha") throw std::runtime_error("database is locked");
    leads_.push_back(lead);
    return true;
  }).run("x", "y", 2);
  EXPECT_EQ(logs_, (Lines{"Opening Google Maps search directly: x y", "Collecting result links...", "Found listing 1",
                          "Found listing 2", "Opening 2 business detail pages...", "Extracting 1/2",
                          "Failed to extract listing: database is locked", "Extracting 2/2", "Saved: Beta",
                          "Run finished. Saved: 1. Duplicates skipped: 0."}));
}

// The stop is set while Alpha is being handed over. Alpha is still logged as saved, because the
// stop is checked between listings and does not undo the one in hand.
TEST_F(MapsScraperTest, ExtractionStopEndsBeforeTheNextListing) {
  service_.search_results({{"/maps/place/Alpha/@1.5,2.5", "/maps/place/Beta/@1.5,2.5"}});
  service_.place("Alpha", listing_page("Alpha", "", "1"));
  service_.serve_places();
  std::atomic<bool> extraction_stop{false};
  auto stopping_after_the_first = callbacks([&](const Lead& lead) {
    leads_.push_back(lead);
    extraction_stop = true;
    return true;
  });
  // Only the extraction stop is tied to the flag; `stopped` stays on collection_stop_, which is
  // false, so both links are collected before the stop can matter.
  stopping_after_the_first.extraction_stopped = [&] { return extraction_stop.load(); };
  auto run = scraper_with(stopping_after_the_first);
  run.run("x", "y", 2);
  EXPECT_EQ(logs_, (Lines{"Opening Google Maps search directly: x y", "Collecting result links...", "Found listing 1",
                          "Found listing 2", "Opening 2 business detail pages...", "Extracting 1/2", "Saved: Alpha",
                          "Detail extraction stop requested. Saving completed results and ending safely.",
                          "Run finished. Saved: 1. Duplicates skipped: 0."}));
  EXPECT_EQ(service_.opened("Beta"), 0);
}

// When the only search cannot load, run() throws to its caller instead of logging a summary. The
// phase "finished" is reported all the same, which gives a caller a reliable end mark on the
// failing path too; "collecting" is not reported, as collection did not begin.
TEST_F(MapsScraperTest, ASearchPageThatDoesNotLoadFailsTheRunAfterTeardown) {
  GoogleMapsScraper::Options options;
  options.origin = "http://127.0.0.1:" + std::to_string(test::closed_loopback_port());
  options.headless = true;
  options.pacing = {std::chrono::milliseconds(0), std::chrono::milliseconds(0), std::chrono::milliseconds(0),
                    std::chrono::milliseconds(0), 0.001};
  GoogleMapsScraper run(callbacks_never_stopped(), options);
  try {
    run.run("x", "y", 3);
    // Reached only if run() returns normally; without it a run that swallowed the failure would
    // pass the test.
    ADD_FAILURE() << "the run succeeded without its search page";
  } catch (const BrowserError& error) {
    // Only the error's name is looked for, because the message also carries the address, whose
    // port changes from run to run.
    EXPECT_NE(std::string(error.what()).find("net::ERR_CONNECTION_REFUSED"), std::string::npos) << error.what();
  }
  EXPECT_EQ(logs_, Lines{"Opening Google Maps search directly: x y"});
  EXPECT_EQ(phases_, Lines{"finished"});
}

// The four listings cover the combinations that matter: Alpha has a phone and a website, Beta only
// a website, Gamma a phone and a website that refuses the connection, Delta only a phone.
TEST_F(MapsScraperTest, EnrichmentFillsContactsAndKeepsTheListingsPhone) {
  test::LoopbackServer business;
  business.page("/",
                "<p>Write to hello@alpha.test or call +39 06 5550 1234.</p>"
                "<a href='https://www.facebook.com/alphapizza'>Facebook</a><a href='/contact'>Contact us</a>");
  business.page("/contact", "<p>Bookings: +39 06 5550 9876</p>");
  business.start();
  const std::string unreachable = "http://127.0.0.1:" + std::to_string(test::closed_loopback_port()) + "/";
  service_.search_results({{"/maps/place/Alpha/@1.5,2.5", "/maps/place/Beta/@1.5,2.5", "/maps/place/Gamma/@1.5,2.5",
                            "/maps/place/Delta/@1.5,2.5"}});
  service_.place("Alpha", listing_page("Alpha", business.url("/"), "+39 06 111"));
  service_.place("Beta", listing_page("Beta", business.url("/"), ""));
  service_.place("Gamma", listing_page("Gamma", unreachable, "+39 06 333"));
  service_.place("Delta", listing_page("Delta", "", "+39 06 444"));
  service_.serve_places();

  scraper().run("pizza", "Rome", 4, /*enrich=*/true);

  // The expected contacts come from scanning the same website directly, so this test checks that a
  // run passes the findings on, not how they are found. The two assertions after it make sure
  // there is something to compare; with empty findings the equalities below would hold without
  // proving anything.
  const ContactFindings found = enrich_website(business.url("/"));
  ASSERT_NE(found.email.find("hello@alpha.test"), std::string::npos) << found.email;
  ASSERT_FALSE(found.phone_extra.empty());
  ASSERT_EQ(leads_.size(), 4u);
  const Lead& alpha = leads_[0];
  EXPECT_EQ(alpha.phone, "+39 06 111");
  EXPECT_EQ(alpha.email, found.email);
  EXPECT_EQ(alpha.phone_extra, found.phone_extra);
  EXPECT_EQ(alpha.social_links, found.social_links);
  EXPECT_EQ(alpha.contact_page, found.contact_page);
  EXPECT_FALSE(alpha.contact_page.empty());
  // No phone on the listing: the website's phones stand in.
  EXPECT_EQ(leads_[1].phone, found.phone_extra);
  EXPECT_EQ(leads_[1].phone_extra, found.phone_extra);
  // A website that cannot be reached leaves the contacts empty and the listing's phone alone.
  const Lead& gamma = leads_[2];
  EXPECT_EQ(gamma.phone, "+39 06 333");
  EXPECT_TRUE(gamma.email.empty() && gamma.phone_extra.empty() && gamma.social_links.empty() &&
              gamma.contact_page.empty());
  // Alpha, Beta and Gamma have a website and so start the contact finder, Gamma's in vain; Delta
  // has none and starts nothing.
  EXPECT_EQ(std::count(logs_.begin(), logs_.end(), "Website contact finder running..."), 3);
  EXPECT_EQ(logs_.back(), "Run finished. Saved: 4. Duplicates skipped: 0.");
}

TEST_F(MapsScraperTest, ExtractionStopDuringAWebsiteScanEndsTheScanAndTheRun) {
  // Declared before the server whose handlers write to it, so that it is destroyed after that
  // server.
  std::atomic<bool> extraction_stop{false};
  // The stop arrives while the scan is fetching its second page; the third is then never asked for.
  test::LoopbackServer business;
  business.page("/", "<p>hello@slow.test</p><a href='/contact'>Contact</a><a href='/about'>About</a>");
  // Both pages set the stop, so the test does not depend on which of the two links the scan
  // follows first.
  for (const char* path : {"/contact", "/about"}) {
    business.server().Get(path, [&](const httplib::Request&, httplib::Response& response) {
      extraction_stop = true;
      response.set_content("<p>Nothing more here.</p>", "text/html");
    });
  }
  business.start();
  service_.search_results({{"/maps/place/Alpha/@1.5,2.5", "/maps/place/Beta/@1.5,2.5"}});
  service_.place("Alpha", listing_page("Alpha", business.url("/"), "+39 06 111"));
  service_.place("Beta", listing_page("Beta", "", "+39 06 222"));
  service_.serve_places();
  auto with_extraction_stop = callbacks();
  with_extraction_stop.extraction_stopped = [&] { return extraction_stop.load(); };
  auto run = scraper_with(with_extraction_stop);
  run.run("pizza", "Rome", 2, true);
  // The home page and one further page: the stop is noticed between two fetches within a scan, not
  // only between listings.
  EXPECT_EQ(business.request_count(), 2u) << ::testing::PrintToString(business.paths());
  EXPECT_EQ(service_.opened("Beta"), 0);
  ASSERT_EQ(leads_.size(), 1u);
  // What the scan had found before the stop is kept: the address from the home page is in the
  // lead, and the lead is saved before the run ends.
  EXPECT_EQ(leads_[0].email, "hello@slow.test");
  const Lines tail(logs_.end() - 4, logs_.end());
  EXPECT_EQ(tail, (Lines{"Website contact finder running...", "Saved: Alpha",
                         "Detail extraction stop requested. Saving completed results and ending safely.",
                         "Run finished. Saved: 1. Duplicates skipped: 0."}));
}

// The browser is killed while the second listing loads; the listing is opened once more on the
// new browser, at once, and only a failure there counts against it.
TEST_F(MapsScraperTest, AListingLostWithItsBrowserIsTriedOnceMoreOnTheNewOne) {
  using ::testing::ElementsAre;
  using ::testing::EndsWith;
  using ::testing::StartsWith;
  using namespace std::chrono_literals;
  // `tail` describes the log from "Extracting 2/3" to the end. It is made of matchers because two
  // lines are known only in part: the text before the restart notice, and the address that follows
  // the connection error.
  struct Case {
    bool second_try_answers;
    ::testing::Matcher<const Lines&> tail;
  };
  // Matched as an ending, so the test does not fix the wording that comes before it.
  const std::string restarted = " The browser was restarted; the run goes on.";
  // No "(pause)" stands between the restart and the second try, which proves it is made at once. A
  // successful listing shows two pauses, one after its page loaded and one after it was saved; a
  // failed load shows only the one before the next listing. Held's failure leaves 2 saved, Alpha
  // and Gamma.
  const Case cases[] = {
      {true, ElementsAre("Extracting 2/3", EndsWith(restarted), "Extracting 2/3 once more", "(pause)", "Saved: Held",
                         "(pause)", "Extracting 3/3", "(pause)", "Saved: Gamma", "(pause)",
                         "Run finished. Saved: 3. Duplicates skipped: 0.")},
      {false,
       ElementsAre("Extracting 2/3", EndsWith(restarted), "Extracting 2/3 once more",
                   StartsWith("Failed to extract listing: net::ERR_CONNECTION_REFUSED"), "(pause)", "Extracting 3/3",
                   "(pause)", "Saved: Gamma", "(pause)", "Run finished. Saved: 2. Duplicates skipped: 0.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second_try_answers ? "the second try answers" : "the second try fails");
    // The cases share the fixture's log, so each starts it afresh.
    logs_.clear();
    // The first request for the listing is held until its browser is gone.
    test::LoopbackServer held;
    std::atomic<bool> browser_gone{false};
    std::atomic<int> requests{0};
    const int refusing_port = test::closed_loopback_port();
    // Request 1 is held until the browser is gone and so gets no useful answer. Request 2 comes
    // from the new browser and is either answered with a listing or redirected to a port that
    // refuses. Checking held.stopping() lets the handler leave when the server shuts down, so a
    // browser that was not killed cannot keep it waiting for good.
    held.server().Get("/maps/place/Held/@1,2", [&](const httplib::Request&, httplib::Response& response) {
      if (++requests == 1) {
        while (!browser_gone && !held.stopping()) std::this_thread::sleep_for(10ms);
      } else if (c.second_try_answers) {
        response.set_content(listing_page("Held", "", ""), "text/html; charset=utf-8");
      } else {
        response.set_redirect("http://127.0.0.1:" + std::to_string(refusing_port) + "/");
      }
    });
    held.start();
    // Each case has a service of its own, as the routes are fixed once it serves; the fixture's
    // service_ is not used in this test.
    test::FixtureMapService service;
    service.search_results(
        {{"/maps/place/Alpha/@1.5,2.5", held.url("/maps/place/Held/@1,2"), "/maps/place/Gamma/@1.5,2.5"}});
    service.place("Alpha", listing_page("Alpha", "", ""));
    service.place("Gamma", listing_page("Gamma", "", ""));
    service.serve_places();
    // Runs beside the scraper, because run() is blocked on the held page when the browser must
    // die. It waits for the first request, so the kill falls within that load. After 120 s without
    // a request it goes ahead anyway, which keeps join() from waiting without end.
    std::thread killer([&] {
      for (auto deadline = std::chrono::steady_clock::now() + 120s;
           requests == 0 && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(10ms);
      }
      // An expectation rather than an assertion: an assertion that failed would leave the lambda
      // before browser_gone is set, and the held request would stay blocked.
      EXPECT_TRUE(test::kill_and_wait_until_gone({test::browser_of(getpid())}));
      browser_gone = true;
    });
    GoogleMapsScraper::Options options;
    options.origin = service.origin();
    options.headless = true;
    options.pacing.slow_motion = 0ms;
    // Pauses go into the same list as the log lines, so one comparison checks both the lines and
    // where the pauses fall between them.
    options.wait = [this](std::chrono::milliseconds) { logs_.push_back("(pause)"); };
    GoogleMapsScraper run(callbacks_never_stopped(), options);
    run.run("x", "y", 3, false);
    // Must come before the assertions below: a failing ASSERT returns from the test, and
    // destroying a thread that was not joined terminates the program. The thread also refers to
    // locals of this loop pass.
    killer.join();

    // Finds the whole line, so "Extracting 2/3 once more" does not match. Lines about collection
    // and Alpha come earlier and are left out of the comparison.
    const auto second = std::find(logs_.begin(), logs_.end(), "Extracting 2/3");
    ASSERT_NE(second, logs_.end()) << ::testing::PrintToString(logs_);
    EXPECT_THAT(Lines(second, logs_.end()), c.tail);
    // The lost load and one repeat: a second failure is not followed by a third try.
    EXPECT_EQ(requests, 2);
  }
}

// Three searches with listings of their own; Beta is found by the first two.
class MapsScraperQueriesTest : public MapsScraperTest {
 protected:
  // Leaves the service unstarted and the Milan search without results of its own, so that a test
  // can still add pages or replace them before it calls serve_places(). Tests that get as far as
  // Milan supply its results.
  void SetUp() override {
    service_.search_results_for("/maps/search/pizza+Rome",
                                {{"/maps/place/Alpha/@1.5,2.5", "/maps/place/Beta/@1.5,2.5"}});
    service_.search_results_for("/maps/search/pasta+Rome", {{"/maps/place/Delta/@1.5,2.5"}});
    for (const char* name : {"Alpha", "Beta", "Gamma", "Delta"}) service_.place(name, listing_page(name, "", ""));
  }

  // Stores each name once, as the store's duplicate rules would.
  GoogleMapsScraper scraper_keeping_names_once() {
    // leads_ is kept across the queries of a run, so a name saved by one query is a duplicate in
    // the next.
    return scraper([this](const Lead& lead) {
      // Noted before the duplicate check, so there is one entry for each lead handed over, saved
      // or not.
      browsers_.push_back(test::browser_of(getpid()));
      for (const Lead& kept : leads_) {
        if (kept.name == lead.name) return false;
      }
      leads_.push_back(lead);
      return true;
    });
  }

  // Shows which query each stored lead was credited to, for example "Beta (pizza in Rome)"
  // although Milan finds Beta as well.
  Lines kept() const {
    Lines kept;
    for (const Lead& lead : leads_) kept.push_back(lead.name + " (" + lead.keyword + " in " + lead.location + ")");
    return kept;
  }

  const std::vector<MapsQuery> queries_{{"pizza", "Rome"}, {"pizza", "Milan"}, {"pasta", "Rome"}};
  std::vector<int> browsers_;
};

// The limit of 2 and the counts in the summary apply to each query by itself: Milan reports one
// saved and one duplicate, Beta having been kept under Rome. Pasta has a single link, less than
// the limit, so it alone logs "No more new listings found."
TEST_F(MapsScraperQueriesTest, RunsEachQueryInOneBrowserWithItsOwnKeywordAndLocation) {
  service_.search_results_for("/maps/search/pizza+Milan",
                              {{"/maps/place/Beta/@1.5,2.5", "/maps/place/Gamma/@1.5,2.5"}});
  service_.serve_places();
  auto run = scraper_keeping_names_once();
  EXPECT_EQ(run.run_queries(queries_, 2, false), 3);

  EXPECT_EQ(logs_, (Lines{"Query 1/3: pizza in Rome",
                          "Opening Google Maps search directly: pizza Rome",
                          "Collecting result links...",
                          "Found listing 1",
                          "Found listing 2",
                          "Opening 2 business detail pages...",
                          "Extracting 1/2",
                          "Saved: Alpha",
                          "Extracting 2/2",
                          "Saved: Beta",
                          "Run finished. Saved: 2. Duplicates skipped: 0.",
                          "Query 2/3: pizza in Milan",
                          "Opening Google Maps search directly: pizza Milan",
                          "Collecting result links...",
                          "Found listing 1",
                          "Found listing 2",
                          "Opening 2 business detail pages...",
                          "Extracting 1/2",
                          "Duplicate skipped: Beta",
                          "Extracting 2/2",
                          "Saved: Gamma",
                          "Run finished. Saved: 1. Duplicates skipped: 1.",
                          "Query 3/3: pasta in Rome",
                          "Opening Google Maps search directly: pasta Rome",
                          "Collecting result links...",
                          "Found listing 1",
                          "No more new listings found.",
                          "Opening 1 business detail pages...",
                          "Extracting 1/1",
                          "Saved: Delta",
                          "Run finished. Saved: 1. Duplicates skipped: 0."}));
  EXPECT_EQ(kept(), (Lines{"Alpha (pizza in Rome)", "Beta (pizza in Rome)", "Gamma (pizza in Milan)",
                           "Delta (pasta in Rome)"}));
  // Collecting and extracting repeat for each query, but "finished" comes once, at the end of the
  // whole run.
  EXPECT_EQ(phases_,
            (Lines{"collecting", "extracting", "collecting", "extracting", "collecting", "extracting", "finished"}));
  // Five leads were handed over: Alpha and Beta, then Beta again and Gamma, then Delta.
  ASSERT_EQ(browsers_.size(), 5u);
  EXPECT_NE(browsers_[0], 0);
  EXPECT_EQ(std::count(browsers_.begin(), browsers_.end(), browsers_[0]), 5) << "one browser serves every query";
}

// A challenge that outlasts the pause on a search page costs that query only. Gamma is in the feed
// behind the challenge text, yet it is neither collected nor opened.
TEST_F(MapsScraperQueriesTest, AQueryLeftOnAChallengeIsLoggedAndTheRunGoesOn) {
  service_.search_results_for("/maps/search/pizza+Milan", {{"/maps/place/Gamma/@1.5,2.5"}},
                              "<p>Our systems have detected unusual traffic from your network.</p>");
  service_.serve_places();
  auto run = scraper_keeping_names_once();
  // The result counts the queries that were begun, the failed one included; the tests that end a
  // run during its first query get 1.
  EXPECT_EQ(run.run_queries(queries_, 2, false), 3);

  const auto announced = std::find(logs_.begin(), logs_.end(), "Query 2/3: pizza in Milan");
  // Guards the range taken below, which needs five lines from the announcement on. If the
  // announcement is missing, the distance is 0 and the test ends here.
  ASSERT_GE(logs_.end() - announced, 5) << ::testing::PrintToString(logs_);
  EXPECT_EQ(Lines(announced, announced + 5),
            (Lines{"Query 2/3: pizza in Milan", "Opening Google Maps search directly: pizza Milan",
                   "CAPTCHA/verification detected. Solve manually if shown. Waiting 60 seconds.",
                   "Query 2/3 failed: The verification challenge was still shown after the wait.",
                   "Query 3/3: pasta in Rome"}));
  EXPECT_EQ(kept(), (Lines{"Alpha (pizza in Rome)", "Beta (pizza in Rome)", "Delta (pasta in Rome)"}));
  EXPECT_EQ(service_.opened("Gamma"), 0);
}

// A failed query is normally only logged, but when none succeeds the run throws. The message
// repeats the last failure, which is why it names the search for "c d" and not the one for "a b".
TEST_F(MapsScraperQueriesTest, EveryQueryFailingFailsTheRun) {
  GoogleMapsScraper::Options options;
  const std::string origin = "http://127.0.0.1:" + std::to_string(test::closed_loopback_port());
  options.origin = origin;
  options.headless = true;
  GoogleMapsScraper run(callbacks_never_stopped(), options);
  try {
    run.run_queries({{"a", "b"}, {"c", "d"}}, 3);
    ADD_FAILURE() << "a run without one answered search succeeded";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()),
              "Every query failed. The last failure: net::ERR_CONNECTION_REFUSED at " + origin + "/maps/search/c+d");
  }
  EXPECT_EQ(logs_, (Lines{"Query 1/2: a in b", "Opening Google Maps search directly: a b",
                          "Query 1/2 failed: net::ERR_CONNECTION_REFUSED at " + origin + "/maps/search/a+b",
                          "Query 2/2: c in d", "Opening Google Maps search directly: c d",
                          "Query 2/2 failed: net::ERR_CONNECTION_REFUSED at " + origin + "/maps/search/c+d"}));
  // No query got as far as collecting, yet the end of the run is still reported.
  EXPECT_EQ(phases_, Lines{"finished"});
}

// Both stops end the list of queries after the current one, but leave a different amount of it
// done. The collection stop arrives with the first found listing, and both listings are still
// extracted: "Saved: 2". The extraction stop arrives with the first lead, so Beta is left out:
// "Saved: 1".
TEST_F(MapsScraperQueriesTest, EitherStopStartsNoFurtherQuery) {
  service_.serve_places();
  struct Case {
    const char* stop;
    std::string last_line_of_the_query;
  };
  const Case cases[] = {
      {"collection", "Run finished. Saved: 2. Duplicates skipped: 0."},
      {"extraction", "Run finished. Saved: 1. Duplicates skipped: 0."},
  };
  for (const auto& c : cases) {
    // The fixture outlives a loop pass, so its lists and its stop flag are set back by hand;
    // extraction_stop is new in each pass.
    logs_.clear();
    leads_.clear();
    std::atomic<bool> extraction_stop{false};
    collection_stop_ = false;
    auto stopping = callbacks([&](const Lead& lead) {
      leads_.push_back(lead);
      if (std::string(c.stop) == "extraction") extraction_stop = true;
      return true;
    });
    stopping.extraction_stopped = [&] { return extraction_stop.load(); };
    // The capture copies the original log function before the assignment replaces it. Calling
    // stopping.log from inside the lambda instead would make it call itself.
    stopping.log = [&, log = stopping.log](const std::string& line) {
      log(line);
      if (std::string(c.stop) == "collection" && line == "Found listing 1") collection_stop_ = true;
    };
    auto run = scraper_with(stopping);
    EXPECT_EQ(run.run_queries(queries_, 2, false), 1) << c.stop;
    EXPECT_EQ(logs_.back(), c.last_line_of_the_query) << c.stop;
    EXPECT_EQ(std::count(logs_.begin(), logs_.end(), "Query 2/3: pizza in Milan"), 0) << c.stop;
  }
  // The service keeps its record across both cases, so one search from each makes two. Neither
  // case searched for Milan or pasta.
  EXPECT_EQ(service_.searches(), (Lines{"/maps/search/pizza+Rome", "/maps/search/pizza+Rome"}));
}

// In contrast to a challenge on a search page, one on a detail page ends the remaining queries
// too: the result is 1 and no second search reaches the service.
TEST_F(MapsScraperQueriesTest, AChallengeOnADetailPageEndsTheWholeRun) {
  // Replaces the page that SetUp registered for Beta; this has to happen before serve_places().
  service_.place("Beta", "<h1>Beta</h1><p>Please verify you are human</p>");
  service_.serve_places();
  auto run = scraper_keeping_names_once();
  EXPECT_EQ(run.run_queries(queries_, 2, false), 1);
  const Lines tail(logs_.end() - 3, logs_.end());
  EXPECT_EQ(tail, (Lines{"Extracting 2/2", "CAPTCHA detected. Stopping safely.",
                         "Run finished. Saved: 1. Duplicates skipped: 0."}));
  EXPECT_EQ(service_.searches(), Lines{"/maps/search/pizza+Rome"});
}

// A map service whose searches meet a consent page; one search for "books Leeds" against it.
struct ConsentRun {
  // The service is already serving when the constructor returns, so a caller has only to run
  // failure() and read the members.
  explicit ConsentRun(FixtureMapService::Consent consent) {
    service.search_results({{"/maps/place/Alpha/@1.5,2.5"}});
    service.place("Alpha", listing_page("Alpha", "", ""));
    service.ask_for_consent(consent);
    service.serve_places();
  }

  // The search's failure, or "" when it succeeded; the product's waits go through `wait`.
  std::string failure(bool headless, std::function<void(std::chrono::milliseconds)> wait) {
    // The scraper lives only within this call, so logs, leads and the service's counts are final
    // when it returns. Any std::exception becomes its message, which lets a test compare success
    // and failure in the same way.
    GoogleMapsScraper::Options options;
    options.origin = service.origin();
    options.headless = headless;
    options.pacing.slow_motion = std::chrono::milliseconds(0);
    options.wait = std::move(wait);
    GoogleMapsScraper run({.log = [this](const std::string& line) { logs.push_back(line); },
                           .lead =
                               [this](const Lead& lead) {
                                 leads.push_back(lead);
                                 return LeadOutcome::saved;
                               },
                           .stopped = [] { return false; }},
                          options);
    try {
      run.run("books", "Leeds", 1, false);
    } catch (const std::exception& error) {
      return error.what();
    }
    return "";
  }

  FixtureMapService service;
  Lines logs;
  std::vector<Lead> leads;
};

TEST(MapsScraperConsent, HeadlessNobodyCanAnswerItSoTheSearchFailsAtOnce) {
  // The two variants show consent in different ways: as a form at the search's own address, and as
  // a redirect to another host. Both must be recognised.
  for (const auto consent : {FixtureMapService::Consent::always, FixtureMapService::Consent::on_consent_host}) {
    ConsentRun consent_run(consent);
    std::vector<std::chrono::milliseconds> waits;
    EXPECT_EQ(consent_run.failure(true, [&](std::chrono::milliseconds duration) { waits.push_back(duration); }),
              "The map service asked for consent; run without --headless to answer it.");
    EXPECT_EQ(consent_run.logs, Lines{"Opening Google Maps search directly: books Leeds"});
    // The search is not repeated in the hope of a different page.
    EXPECT_EQ(consent_run.service.consent_pages_shown(), 1);
    // Only the wait after the search page; none for an answer that cannot come.
    EXPECT_EQ(waits, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(8000)});
  }
}

// The answer takes a full round: the page polls the service, sees "yes" and presses its button;
// the post stores the consent, sets the cookie and redirects back to the search path. This second
// search carries the cookie and gets the results, which is why the wait below looks for two
// searches.
TEST(MapsScraperConsent, TheVisibleBrowserWaitsForTheOperatorsAnswer) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display to show the browser on";
  ConsentRun consent_run(FixtureMapService::Consent::until_answered);
  // The operator answers during the 60 s wait; the wait ends once the answer has led the
  // browser back to the results.
  bool answered_in_the_wait = false;
  const std::string failure = consent_run.failure(false, [&](std::chrono::milliseconds duration) {
    // Other waits, such as the one after the search page, return at once and must not trigger the
    // answer.
    if (duration != std::chrono::milliseconds(60000)) return;
    consent_run.service.answer_consent();
    using namespace std::chrono_literals;
    // Really waits, since the browser needs time for the round trip; the deadline keeps a page
    // that does not come back from hanging the test.
    for (auto deadline = std::chrono::steady_clock::now() + 60s;
         consent_run.service.searches().size() < 2 && std::chrono::steady_clock::now() < deadline;) {
      std::this_thread::sleep_for(10ms);
    }
    // The post is handled before the redirected search, so the count is in place once two searches
    // are seen. The variable stays false if no 60 s wait was asked for.
    answered_in_the_wait = consent_run.service.consents_stored() == 1;
  });
  EXPECT_EQ(failure, "");
  EXPECT_TRUE(answered_in_the_wait);
  EXPECT_EQ(consent_run.logs,
            (Lines{"Opening Google Maps search directly: books Leeds",
                   "Consent page detected. Please answer it in the browser window.", "Collecting result links...",
                   "Found listing 1", "Opening 1 business detail pages...", "Extracting 1/1", "Saved: Alpha",
                   "Run finished. Saved: 1. Duplicates skipped: 0."}));
  ASSERT_EQ(consent_run.leads.size(), 1u);
  EXPECT_EQ(consent_run.leads[0].keyword, "books");
  EXPECT_EQ(consent_run.service.consent_pages_shown(), 1);
}

TEST(MapsScraperConsent, AConsentPageStillShownAfterTheWaitFailsTheSearch) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display to show the browser on";
  ConsentRun consent_run(FixtureMapService::Consent::always);
  // Waiting does nothing and answer_consent() is not called, so the form is still up when the
  // scraper looks again. The failure comes before collection, so Alpha is not opened.
  EXPECT_EQ(consent_run.failure(false, [](std::chrono::milliseconds) {}),
            "The consent page was not answered in time. Answer it in the browser window when it shows, then search "
            "again.");
  EXPECT_EQ(consent_run.logs, (Lines{"Opening Google Maps search directly: books Leeds",
                                     "Consent page detected. Please answer it in the browser window."}));
  EXPECT_EQ(consent_run.service.consents_stored(), 0);
  EXPECT_EQ(consent_run.service.opened("Alpha"), 0);
}

// Three plain listings; the lead callback may do harm to the browser after the first one.
class MapsScraperRecoveryTest : public MapsScraperTest {
 protected:
  void SetUp() override {
    service_.search_results(
        {{"/maps/place/Alpha/@1.5,2.5", "/maps/place/Beta/@1.5,2.5", "/maps/place/Gamma/@1.5,2.5"}});
    for (const char* name : {"Alpha", "Beta", "Gamma"}) service_.place(name, listing_page(name, "", ""));
    service_.serve_places();
  }

  // The harm is done inside the lead callback, after Alpha was read and before Beta is opened, so
  // it falls between two page loads. An ASSERT that fails within `harm` leaves only that function;
  // the run goes on and the test's later checks still execute.
  void run_harming_after_alpha(const std::function<void(int browser)>& harm) {
    scraper([&](const Lead& lead) {
      leads_.push_back(lead);
      if (lead.name == "Alpha") harm(test::browser_of(getpid()));
      return true;
    }).run("x", "y", 3, false);
  }

  Lines saved_names() const {
    Lines names;
    for (const Lead& lead : leads_) names.push_back(lead.name);
    return names;
  }

  long lines_ending_with(const std::string& ending) const {
    // The size check comes first because the subtraction is unsigned: for a line shorter than the
    // ending it would wrap to a huge position and compare() would throw.
    return std::count_if(logs_.begin(), logs_.end(), [&](const std::string& line) {
      return line.size() >= ending.size() && line.compare(line.size() - ending.size(), ending.size(), ending) == 0;
    });
  }
};

TEST_F(MapsScraperRecoveryTest, ACrashedPageIsReplacedAndTheRunGoesOn) {
  run_harming_after_alpha([](int browser) {
    // Kills the processes that draw the pages but leaves the browser itself alive, so the scraper
    // needs a new page and not a new browser.
    const auto renderers = test::renderers_of(browser);
    ASSERT_FALSE(renderers.empty());
    ASSERT_TRUE(test::kill_and_wait_until_gone(renderers));
  });
  EXPECT_EQ(lines_ending_with(" A new page was opened; the run goes on."), 1) << ::testing::PrintToString(logs_);
  // Beta may still meet the crashed page when the browser reports the crash late; Gamma never does.
  const Lines names = saved_names();
  EXPECT_TRUE(names == (Lines{"Alpha", "Beta", "Gamma"}) || names == (Lines{"Alpha", "Gamma"}))
      << ::testing::PrintToString(logs_);
  // Allows for the one listing that may be lost with the page.
  EXPECT_LE(lines_ending_with("The page crashed."), 1);
  // The expected count follows the names seen, 3 with Beta and 2 without, so the summary must
  // agree with what was handed over.
  EXPECT_EQ(logs_.back(), "Run finished. Saved: " + std::to_string(names.size()) + ". Duplicates skipped: 0.");
}

TEST_F(MapsScraperRecoveryTest, AKilledBrowserIsStartedAgainAndTheRunGoesOn) {
  int first_browser = 0;
  run_harming_after_alpha([&](int browser) {
    first_browser = browser;
    ASSERT_TRUE(test::kill_and_wait_until_gone({browser}));
  });
  // Catches a run in which Alpha was not handed over and the kill did not take place; the checks
  // below would then say nothing about recovery.
  ASSERT_NE(first_browser, 0);
  EXPECT_EQ(lines_ending_with(" The browser was restarted; the run goes on."), 1) << ::testing::PrintToString(logs_);
  // Nothing is lost here, unlike with a crashed page: Beta is read on the new browser.
  EXPECT_EQ(saved_names(), (Lines{"Alpha", "Beta", "Gamma"})) << ::testing::PrintToString(logs_);
  EXPECT_EQ(logs_.back(), "Run finished. Saved: 3. Duplicates skipped: 0.");
  // The restart resumes extraction; the search is not collected again.
  EXPECT_EQ(phases_, (Lines{"collecting", "extracting", "finished"}));
  // The scraper was a temporary of the helper and is gone by now, so neither the killed browser
  // nor its replacement may remain as a child process.
  EXPECT_TRUE(test::children_left_after_a_grace().empty());
}

}  // namespace
}  // namespace ft
