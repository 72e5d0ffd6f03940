/*
 * Searches the map service in one browser tab and hands each listing it reads to the lead
 * callback. run_each owns the tab and passes it through search_counted to a search function; the
 * standard one opens the results page, collects links, then visits them one by one. search_counted
 * clears query_count_, extract_listings adds to it, and search_counted reports it, so one object
 * can serve only one run at a time. The page can be replaced during extraction, so the tab is
 * passed down there and asked for its page at each use.
 */
#include "maps/google_maps_scraper.h"

#include <algorithm>
#include <future>
#include <random>
#include <unordered_set>

#include "browser/recoverable_tab.h"
#include "core/ascii.h"
#include "core/text.h"
#include "maps/extracted_at.h"
#include "maps/map_coordinates.h"
#include "maps/maps_search_url.h"
#include "web/site_scan.h"

namespace ft {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds NAVIGATION_TIMEOUT{90000};
// Limits each of the eight field lookups on a detail page; if all eight ran to the limit, one
// listing would take 28 seconds.
constexpr milliseconds FIELD_TIMEOUT{3500};
constexpr milliseconds BODY_TIMEOUT{5000};
// How long scrolling waits for the results feed before it falls back to the mouse wheel.
constexpr milliseconds FEED_WAIT{5000};
constexpr browser::Viewport VIEWPORT{1366, 850};
// Counts passes in a row; a single new link starts the count again.
constexpr int PASSES_WITHOUT_GROWTH = 6;

constexpr const char* LISTING_LINKS = "a[href*=\"/maps/place/\"]";
// CONSENT_TEST spells out the same selector inside its script, so the two must change together.
constexpr const char* RESULTS_FEED = "div[role=\"feed\"]";
// A consent interstitial: its own host (consent.example.com), or a form that posts the answer
// to a consent address on a page without results.
constexpr const char* CONSENT_TEST = R"((() => {
  if (location.hostname.split('.')[0] === 'consent') return true;
  const consentForm = [...document.forms].some(form => /consent/i.test(form.action));
  return consentForm && !document.querySelector('div[role="feed"]');
})())";
// Keep these in lower case: the page text is lowered before the search, and a marker matches
// anywhere in it.
constexpr std::array<std::string_view, 4> CHALLENGE_MARKERS{"captcha", "unusual traffic", "verify you are human",
                                                            "not a robot"};

std::string plural(std::size_t count) { return count == 1 ? "" : "s"; }

// Rethrows the stored exception to get at its type. The pointer must not be null; the callers pass
// current_exception() from inside a catch block.
std::string message_of(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace

GoogleMapsScraper::GoogleMapsScraper(Callbacks callbacks) : GoogleMapsScraper(std::move(callbacks), Options{}) {}

// Fills in the optional callbacks here so that later code can call them without a test.
// query_ended stays empty when not given, so search_counted tests it before calling.
GoogleMapsScraper::GoogleMapsScraper(Callbacks callbacks, Options options)
    : callbacks_(std::move(callbacks)), options_(std::move(options)) {
  // Reads the member, not the parameter, which has been moved from by now.
  if (!callbacks_.extraction_stopped) callbacks_.extraction_stopped = callbacks_.stopped;
  if (!callbacks_.phase) callbacks_.phase = [](const std::string&) {};
  if (!callbacks_.enricher) callbacks_.enricher = website_scanner();
}

void GoogleMapsScraper::random_delay(double low, double high) const {
  // One generator per thread, seeded once, lets this const method draw numbers without touching
  // the object.
  thread_local std::mt19937_64 generator{std::random_device{}()};
  // The scale applies after the draw: limits of 2.0 and 4.0 with a scale of 0.5 give a wait of 1
  // to 2 seconds.
  const double seconds =
      std::uniform_real_distribution<double>(low, high)(generator) * options_.pacing.random_delay_scale;
  options_.wait(std::chrono::round<milliseconds>(std::chrono::duration<double>(seconds)));
}

void GoogleMapsScraper::run(const std::string& keyword, const std::string& location, int max_results, bool enrich) {
  run_queries({{keyword, location}}, max_results, enrich);
}

// The lambda can capture by reference because run_each is done with it before it returns.
int GoogleMapsScraper::run_queries(const std::vector<MapsQuery>& queries, int max_results, bool enrich) {
  return run_each(queries, [&](browser::RecoverableTab& tab, const MapsQuery& query, bool one_of_several) {
    return search(tab, query, max_results, enrich, one_of_several);
  });
}

int GoogleMapsScraper::run_each(const std::vector<MapsQuery>& queries, const QuerySearch& search_one) {
  browser::RecoverableTab tab({.headless = options_.headless, .slow_motion = options_.pacing.slow_motion},
                              {.viewport = VIEWPORT});
  // Runs on both ways out, so the "finished" phase is told and the tab closed after a failure too.
  // The phase comes before the closing.
  const auto teardown = [&] {
    callbacks_.phase("finished");
    tab.close();
  };
  int searched = 0;
  try {
    // A lone query's exception goes straight to the caller, and no stop test precedes it. An empty
    // list takes the other branch and returns 0.
    if (queries.size() == 1) {
      search_counted(tab, 0, queries.front(), false, search_one);
      searched = 1;
    } else {
      searched = search_each(tab, queries, search_one);
    }
  } catch (...) {
    teardown();
    throw;
  }
  teardown();
  return searched;
}

int GoogleMapsScraper::search_each(browser::RecoverableTab& tab, const std::vector<MapsQuery>& queries,
                                   const QuerySearch& search_one) const {
  int searched = 0;
  int failed = 0;
  std::string last_failure;
  for (std::size_t index = 0; index < queries.size(); ++index) {
    // Either stop is enough to keep the next query from starting, even the one meant for
    // collection only.
    if (callbacks_.stopped() || callbacks_.extraction_stopped()) break;
    const MapsQuery& query = queries[index];
    const std::string number = std::to_string(index + 1) + "/" + std::to_string(queries.size());
    callbacks_.log("Query " + number + ": " + query.keyword + " in " + query.location);
    // Counted before the search, so a query that fails is among those searched; the comparison
    // with failed after the loop relies on this.
    ++searched;
    SearchEnd end = SearchEnd::completed;
    try {
      end = search_counted(tab, index, query, true, search_one);
    } catch (...) {
      // Kept beyond the loop for the exception that is thrown when no query succeeded.
      last_failure = message_of(std::current_exception());
      callbacks_.log("Query " + number + " failed: " + last_failure);
      ++failed;
    }
    // A browser lost for good ends the run here, rather than failing each query left.
    if (tab.lost()) recover(tab);
    // Only a challenge on a detail page arrives here. One still shown on the results page is
    // thrown by open_results, counts as a failure and lets the next query follow.
    if (end == SearchEnd::challenged) break;
  }
  // Without the test for searched > 0, an empty list or a stop before the first query would
  // compare 0 with 0 and throw.
  if (searched > 0 && failed == searched) {
    throw std::runtime_error("Every query failed. The last failure: " + last_failure);
  }
  return searched;
}

GoogleMapsScraper::SearchEnd GoogleMapsScraper::search_counted(browser::RecoverableTab& tab, std::size_t index,
                                                               const MapsQuery& query, bool one_of_several,
                                                               const QuerySearch& search_one) const {
  // Starts from zero, or the numbers of the query before would be added to this one.
  query_count_ = {};
  const auto tell = [&] {
    if (callbacks_.query_ended) callbacks_.query_ended(index, query_count_);
  };
  SearchEnd end = SearchEnd::completed;
  try {
    end = search_one(tab, query, one_of_several);
  } catch (...) {
    // Only the end and the error are set; the counts reached before the exception stay and are
    // reported with it.
    query_count_.end = QueryCount::End::failed;
    query_count_.error = message_of(std::current_exception());
    tell();
    throw;
  }
  // A stop may have left listings of this query unread.
  if (end == SearchEnd::challenged) {
    // A challenge takes precedence over a stop that came during the same query.
    query_count_.end = QueryCount::End::challenged;
  } else if (callbacks_.stopped() || callbacks_.extraction_stopped()) {
    // The tests are read after the search, so a stop that arrives once the last listing is done
    // also marks the query as stopped.
    query_count_.end = QueryCount::End::stopped;
  }
  tell();
  return end;
}

GoogleMapsScraper::SearchEnd GoogleMapsScraper::search(browser::RecoverableTab& tab, const MapsQuery& query,
                                                       int max_results, bool enrich, bool one_of_several) const {
  const std::string query_text = maps_search_query(query.keyword, query.location);
  const std::string search_url = maps_search_url(options_.origin, query_text);
  callbacks_.log("Opening Google Maps search directly: " + query_text);
  open_results(tab.page(), search_url, one_of_several);
  const auto links = collect_links(tab.page(), max_results);
  // Takes the tab rather than its page, since a lost page is replaced while listings are read.
  return extract_listings(tab, links, query.keyword, query.location, max_results, enrich);
}

void GoogleMapsScraper::open_results(browser::Page& page, const std::string& url, bool one_of_several) const {
  open_search_page(page, url);
  // Consent is settled first, because that step loads the search again and the challenge test must
  // look at the page that results.
  if (_consent_requested(page)) wait_for_consent(page, url);
  // A lone query is not tested again after the pause: it goes on to collect from whatever the page
  // then shows.
  if (_captcha_detected(page)) {
    callbacks_.log("CAPTCHA/verification detected. Solve manually if shown. Waiting 60 seconds.");
    options_.wait(options_.pacing.challenge_pause);
    // One search of several gives way to the next rather than collecting from the challenge.
    if (one_of_several && _captcha_detected(page)) {
      throw std::runtime_error("The verification challenge was still shown after the wait.");
    }
  }
}

void GoogleMapsScraper::open_search_page(browser::Page& page, const std::string& search_url) const {
  page.navigate(search_url, NAVIGATION_TIMEOUT);
  // Gives the page time to settle before the consent and challenge tests read it.
  options_.wait(options_.pacing.after_search);
}

// Only the operator answers a consent page; the run never clicks it for them.
void GoogleMapsScraper::wait_for_consent(browser::Page& page, const std::string& search_url) const {
  // Refused before any waiting, as a headless browser has no window in which to answer.
  if (options_.headless) {
    throw std::runtime_error("The map service asked for consent; run without --headless to answer it.");
  }
  callbacks_.log("Consent page detected. Please answer it in the browser window.");
  options_.wait(options_.pacing.challenge_pause);
  // The answer may leave the page anywhere; the search is asked for once more.
  open_search_page(page, search_url);
  // Tested on the freshly loaded search, so an answer that took effect lets the run go on even if
  // it had led to some other page.
  if (_consent_requested(page)) {
    throw std::runtime_error(
        "The consent page was not answered in time. Answer it in the browser window when it shows, then search again.");
  }
}

std::vector<std::string> GoogleMapsScraper::collect_links(browser::Page& page, int max_results) const {
  callbacks_.phase("collecting");
  callbacks_.log("Collecting result links...");
  // Raised to 0 before the cast, as -1 would turn into a huge unsigned number. With 0 the loop
  // never starts.
  const auto wanted = static_cast<std::size_t>(std::max(max_results, 0));
  std::vector<std::string> collected;
  std::unordered_set<std::string> seen;
  int same_count_rounds = 0;
  std::size_t previous_count = 0;
  // Only the collection stop ends this loop; a separate extraction stop takes effect once the
  // listings are being read.
  while (collected.size() < wanted && !callbacks_.stopped()) {
    // Reads the links of the whole page on each pass, so most may be known already; seen filters
    // them out.
    const auto hrefs = page.evaluate_all(LISTING_LINKS, "anchors => anchors.map(anchor => anchor.href)");
    for (const auto& href : hrefs) {
      if (!href.is_string()) continue;
      const std::string address = href.get<std::string>();
      // "/maps/place/Cafe?a=1&b=2" becomes "/maps/place/Cafe?a=1"; an address without "&" is kept
      // whole, as find then returns npos.
      std::string link = address.substr(0, address.find('&'));
      // The set keeps its own copy, which leaves link free to be moved into the list.
      if (!seen.insert(link).second) continue;
      collected.push_back(std::move(link));
      callbacks_.log("Found listing " + std::to_string(collected.size()));
      // Leaves in the middle of a batch so that the list never exceeds the number wanted.
      if (collected.size() >= wanted) break;
    }
    same_count_rounds = collected.size() == previous_count ? same_count_rounds + 1 : 0;
    previous_count = collected.size();
    // If the first pass finds 20 links and later ones none, passes two to seven count 1 to 6 and
    // the seventh ends the loop, without a further scroll.
    if (same_count_rounds >= PASSES_WITHOUT_GROWTH) {
      callbacks_.log("No more new listings found.");
      break;
    }
    _scroll_results(page);
    // Follows the scroll so that new results have time to load before the next read.
    random_delay(2.0, 4.0);
  }
  if (callbacks_.stopped()) {
    callbacks_.log("Collection stopped with " + std::to_string(collected.size()) + " listing" +
                   plural(collected.size()) + ". Processing collected listings...");
  }
  return collected;
}

GoogleMapsScraper::SearchEnd GoogleMapsScraper::extract_listings(browser::RecoverableTab& tab,
                                                                 const std::vector<std::string>& links,
                                                                 const std::string& keyword,
                                                                 const std::string& location, int max_results,
                                                                 bool enrich) const {
  callbacks_.phase("extracting");
  callbacks_.log("Opening " + std::to_string(links.size()) + " business detail pages...");
  // Added rather than assigned, so a search that calls this several times for one query gets the
  // sum. It counts links beyond the limit too.
  query_count_.found += static_cast<int>(links.size());
  int saved = 0;
  int skipped = 0;
  bool challenged = false;
  // Applied again here because callers outside search() can pass a list of their own length.
  const std::size_t limit = std::min(links.size(), static_cast<std::size_t>(std::max(max_results, 0)));
  for (std::size_t index = 0; index < limit; ++index) {
    // Tested between listings only, so the one in hand is finished first.
    if (callbacks_.extraction_stopped()) {
      callbacks_.log("Detail extraction stop requested. Saving completed results and ending safely.");
      break;
    }
    if (tab.lost()) recover(tab);  // lost during the pause
    const std::string number = std::to_string(index + 1) + "/" + std::to_string(links.size());
    callbacks_.log("Extracting " + number);
    // The page is fetched from the tab here and again for the second try, since a recovery may
    // have replaced it.
    ListingTry attempt = extract_listing(tab.page(), links[index], keyword, location, enrich);
    bool lost = tab.lost();
    // The listing in hand did not fail of itself when its page or browser went: it gets one more try.
    if (attempt.failed() && lost) {
      // Throws when the browser is gone for good, which ends this query with the counts so far.
      recover(tab);
      callbacks_.log("Extracting " + number + " once more");
      attempt = extract_listing(tab.page(), links[index], keyword, location, enrich);
      lost = tab.lost();
    }
    // Reached after any second try, so a listing that succeeds then is neither logged nor counted
    // as failed.
    if (attempt.failed()) callbacks_.log("Failed to extract listing: " + attempt.failure);
    // These two locals serve the closing log line of this call; query_count_ covers the whole
    // query.
    if (attempt.lead == LeadOutcome::saved) ++saved;
    if (attempt.lead == LeadOutcome::duplicate) ++skipped;
    // Counted as they come, so a search that throws later still tells them.
    if (attempt.lead == LeadOutcome::saved) ++query_count_.saved;
    if (attempt.lead == LeadOutcome::duplicate) ++query_count_.duplicates;
    // A lead the callback did not save has an outcome, so failed() is false for it and it needs
    // its own test.
    if (attempt.failed() || attempt.lead == LeadOutcome::not_saved) ++query_count_.failed;
    // A listing met by a challenge adds to found but to none of the other counts.
    if (attempt.challenged) {
      challenged = true;
      break;
    }
    // Recovered at once, so that a run whose browser is gone for good never ends as completed.
    if (lost) recover(tab);
    // A listing lost with its browser asked nothing of the service worth pacing.
    if (attempt.failed() && lost) continue;
    if (!callbacks_.extraction_stopped()) random_delay(2.0, 5.0);
  }
  callbacks_.log("Run finished. Saved: " + std::to_string(saved) + ". Duplicates skipped: " + std::to_string(skipped) +
                 ".");
  // A stop also returns completed; search_counted tells the two apart by reading the stop tests
  // itself.
  return challenged ? SearchEnd::challenged : SearchEnd::completed;
}

// Turns any exception into a failure text, including one from the enricher or the lead callback,
// so one bad listing does not end the loop.
GoogleMapsScraper::ListingTry GoogleMapsScraper::extract_listing(browser::Page& page, const std::string& link,
                                                                 const std::string& keyword,
                                                                 const std::string& location, bool enrich) const {
  try {
    page.navigate(link, NAVIGATION_TIMEOUT);
    options_.wait(options_.pacing.after_listing);
    // Must come before the fields are read, or the challenge page itself would be turned into a
    // lead.
    if (_captcha_detected(page)) {
      callbacks_.log("CAPTCHA detected. Stopping safely.");
      return {.challenged = true};
    }
    Lead lead = _extract_business(page, keyword, location);
    // Done before the hand-over, because the callback receives a const lead and is called once for
    // it.
    if (enrich && !lead.website.empty()) enrich_lead(lead);
    const LeadOutcome outcome = callbacks_.lead(lead);
    if (outcome == LeadOutcome::saved) callbacks_.log("Saved: " + lead.name);
    if (outcome == LeadOutcome::duplicate) callbacks_.log("Duplicate skipped: " + lead.name);
    return {.lead = outcome};
  } catch (...) {
    // failed() looks at the missing lead, not at this text, so an exception with an empty message
    // still counts.
    return {.failure = message_of(std::current_exception())};
  }
}

void GoogleMapsScraper::recover(browser::RecoverableTab& tab) const {
  // Read before recover(), which replaces the page or browser that the reason speaks of.
  const std::string reason = tab.loss_reason();
  switch (tab.recover()) {
    case browser::RecoverableTab::Recovery::new_page:
      callbacks_.log(reason + " A new page was opened; the run goes on.");
      break;
    case browser::RecoverableTab::Recovery::new_browser:
      callbacks_.log(reason + " The browser was restarted; the run goes on.");
      break;
  }
}

void GoogleMapsScraper::enrich_lead(Lead& lead) const {
  callbacks_.log("Website contact finder running...");
  // The scan blocks on the network; it runs beside this thread, as the browser idles meanwhile.
  auto scan = std::async(std::launch::async, [this, website = lead.website] {
    // Passes the extraction stop along, so the scan can ask whether to end early.
    return callbacks_.enricher(website, callbacks_.extraction_stopped);
  });
  // Blocks until the scan ends and rethrows its exception; extract_listing then reports a failure
  // and the lead is not handed over.
  const ContactFindings findings = scan.get();
  lead.email = findings.email;
  lead.phone_extra = findings.phone_extra;
  lead.social_links = findings.social_links;
  lead.contact_page = findings.contact_page;
  // The number shown on the map wins; one from the website fills in only when there is none, and
  // then stands in both fields.
  if (lead.phone.empty() && !findings.phone_extra.empty()) lead.phone = findings.phone_extra;
}

bool GoogleMapsScraper::_captcha_detected(browser::Page& page) const {
  try {
    const std::string body = ascii_lower(page.text("body", BODY_TIMEOUT));
    return std::any_of(CHALLENGE_MARKERS.begin(), CHALLENGE_MARKERS.end(),
                       [&](std::string_view marker) { return body.find(marker) != std::string::npos; });
  } catch (const std::exception&) {
    // A body that cannot be read counts as no challenge, and the caller carries on.
    return false;
  }
}

bool GoogleMapsScraper::_consent_requested(browser::Page& page) const {
  try {
    // Compared with true, so a result that is not a boolean counts as no consent page.
    return page.evaluate(CONSENT_TEST, BODY_TIMEOUT) == true;
  } catch (const std::exception&) {
    return false;
  }
}

void GoogleMapsScraper::_scroll_results(browser::Page& page) const {
  try {
    page.evaluate_on_first(RESULTS_FEED, "feed => { feed.scrollBy(0, 3000); }", FEED_WAIT);
  } catch (const std::exception&) {
    // Runs outside the try block, so its own failure leaves collect_links and fails the query.
    page.mouse_wheel(0, 3000);
  }
}

Lead GoogleMapsScraper::_extract_business(browser::Page& page, const std::string& keyword,
                                          const std::string& location) const {
  // A field that is absent or times out becomes an empty string, so the rest of the listing is
  // still read.
  const auto text = [&](const char* selector) {
    try {
      return clean_text(page.text(selector, FIELD_TIMEOUT));
    } catch (const std::exception&) {
      return std::string();
    }
  };
  const auto attr = [&](const char* selector, const char* attribute) {
    try {
      return clean_text(page.attribute(selector, attribute, FIELD_TIMEOUT).value_or(""));
    } catch (const std::exception&) {
      return std::string();
    }
  };
  Lead lead;
  // Taken from the page after it has settled, not from the link that was opened; the coordinates
  // are read out of this same address.
  lead.maps_url = page.url();
  std::tie(lead.latitude, lead.longitude) = extract_lat_lng_from_url(lead.maps_url);
  lead.name = text("h1");
  // A comma in a selector offers alternatives, so either form of the button will do.
  lead.category = text("button[jsaction*=\"pane.rating.category\"], button[aria-label*=\"Category\"]");
  lead.rating = text("div.F7nice span[aria-hidden=\"true\"]");
  lead.review_count = text("div.F7nice span[aria-label*=\"reviews\"], button[aria-label*=\"reviews\"]");
  lead.website = attr("a[data-item-id=\"authority\"], a[aria-label*=\"Website\"]", "href");
  lead.phone = text("button[data-item-id^=\"phone\"], button[aria-label^=\"Phone\"]");
  lead.address = text("button[data-item-id=\"address\"], button[aria-label^=\"Address\"]");
  lead.opening_hours = text("div[aria-label*=\"Hours\"], div.t39EBf");
  lead.keyword = keyword;
  lead.location = location;
  lead.extracted_at = format_extracted_at(std::chrono::system_clock::now());
  return lead;
}

}  // namespace ft
