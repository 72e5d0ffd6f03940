#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/records.h"
#include "ferntrace/settings.h"
#include "maps/maps_pacing.h"
#include "maps/maps_query.h"
#include "web/site_scan.h"

namespace ft {

namespace browser {
class Page;
class RecoverableTab;
}  // namespace browser

// What one query of a run came to. Only a completed query has searched all it was asked to; one
// stopped or met by a challenge has more to give.
struct QueryCount {
  enum class End { completed, stopped, challenged, failed };
  End end = End::completed;
  std::string error;   // why a failed query failed
  int found = 0;       // listing links collected
  int saved = 0;       // leads the lead callback saved
  int duplicates = 0;  // leads it refused as known
  int failed = 0;      // listings that could not be read or saved
};

// One Google Maps search run: collect listing links from the results feed in a Chromium
// window, then read each listing's detail page into a lead, optionally enrich it from the
// business's website, and hand it to the lead callback. Writes nothing itself; talks only through
// its callbacks. run() blocks the calling thread.
class GoogleMapsScraper {
 public:
  struct Options {
    std::string origin = settings::MAPS_ORIGIN;
    MapsPacing pacing = {};
    bool headless = false;
    // Every pacing wait of the run goes through here.
    std::function<void(std::chrono::milliseconds)> wait = [](std::chrono::milliseconds duration) {
      std::this_thread::sleep_for(duration);
    };
  };

  // What became of a lead handed to the lead callback.
  enum class LeadOutcome {
    saved,
    duplicate,
    not_saved,  // the store refused it; the callback has said why
  };

  // log, lead and stopped are required; the others have the defaults noted.
  struct Callbacks {
    std::function<void(const std::string&)> log;
    std::function<LeadOutcome(const Lead&)> lead;
    std::function<bool()> stopped;                       // the collection stop
    std::function<bool()> extraction_stopped = {};       // stopped unless given
    std::function<void(const std::string&)> phase = {};  // "collecting", "extracting", "finished"; none unless given
    WebsiteScanner enricher = {};                        // enrich_website unless given
    // After each query, with its place in the run's list; none unless given.
    std::function<void(std::size_t, const QueryCount&)> query_ended = {};
  };

  explicit GoogleMapsScraper(Callbacks callbacks);
  GoogleMapsScraper(Callbacks callbacks, Options options);

  // Throws only what the per-listing handling does not catch (browser start, search page,
  // link reads, the mouse-wheel fall-back, a browser that dies a second time); the browser is
  // closed first. A page that crashes is replaced, and a browser that dies is started again
  // once, and the run goes on; a listing that was open when its page or browser was lost is
  // tried once more, and only a second failure counts against it. A consent page in place of
  // the results waits for the operator's answer as a challenge does, and fails the search when
  // it is still shown afterwards or nobody can answer it (headless).
  void run(const std::string& keyword, const std::string& location, int max_results, bool enrich = true);

  // Several searches in one browser, in order, each collecting up to max_results listings and
  // giving its leads its own keyword and location; returns how many were searched. A single
  // query runs exactly as run(). With several, each is announced as "Query i/N: ...", a query
  // that fails is logged and the next one follows, and this throws only when every query
  // failed or the browser is lost for good. No query starts once either stop test is true or a
  // detail page showed a challenge.
  int run_queries(const std::vector<MapsQuery>& queries, int max_results, bool enrich = true);

  // The steps of these runs, for searches planned elsewhere (an area searched view by view). Each
  // reports through the callbacks as run() does.
  enum class SearchEnd { completed, challenged };
  using QuerySearch =
      std::function<SearchEnd(browser::RecoverableTab& tab, const MapsQuery& query, bool one_of_several)>;
  // run_queries with a search of each query of the caller's own.
  int run_each(const std::vector<MapsQuery>& queries, const QuerySearch& search_one);
  // Loads a results page and lets it settle; a consent page and a challenge are handled as the
  // search page's are.
  void open_results(browser::Page& page, const std::string& url, bool one_of_several) const;
  // Scrolls the results feed until it holds max_results links, stops growing or the collection
  // stops; each link once, cut before its first "&", in the order shown.
  std::vector<std::string> collect_links(browser::Page& page, int max_results) const;
  SearchEnd extract_listings(browser::RecoverableTab& tab, const std::vector<std::string>& links,
                             const std::string& keyword, const std::string& location, int max_results,
                             bool enrich) const;
  // Replaces a lost page or browser, saying so; throws when the browser is gone for good.
  void recover(browser::RecoverableTab& tab) const;
  const Callbacks& callbacks() const { return callbacks_; }
  const Options& options() const { return options_; }

  // Sleeps a uniformly drawn number of seconds between low and high (scaled by the pacing).
  void random_delay(double low = 1.2, double high = 3.2) const;

  bool _captcha_detected(browser::Page& page) const;
  // True when the search page is a consent interstitial: the address is on a consent host, or
  // the page holds a consent form and no results feed.
  bool _consent_requested(browser::Page& page) const;
  void _scroll_results(browser::Page& page) const;
  Lead _extract_business(browser::Page& page, const std::string& keyword, const std::string& location) const;

 private:
  // How one try at a listing ended: the lead handed over, a challenge, or else a failure.
  struct ListingTry {
    std::optional<LeadOutcome> lead = std::nullopt;
    bool challenged = false;
    std::string failure = {};
    bool failed() const { return !lead && !challenged; }
  };
  SearchEnd search(browser::RecoverableTab& tab, const MapsQuery& query, int max_results, bool enrich,
                   bool one_of_several) const;
  int search_each(browser::RecoverableTab& tab, const std::vector<MapsQuery>& queries,
                  const QuerySearch& search_one) const;
  // One query's search, told to query_ended however it ends; rethrows.
  SearchEnd search_counted(browser::RecoverableTab& tab, std::size_t index, const MapsQuery& query, bool one_of_several,
                           const QuerySearch& search_one) const;
  void open_search_page(browser::Page& page, const std::string& search_url) const;
  void wait_for_consent(browser::Page& page, const std::string& search_url) const;
  ListingTry extract_listing(browser::Page& page, const std::string& link, const std::string& keyword,
                             const std::string& location, bool enrich) const;
  void enrich_lead(Lead& lead) const;

  Callbacks callbacks_;
  Options options_;
  mutable QueryCount query_count_;  // of the query being searched
};

}  // namespace ft
