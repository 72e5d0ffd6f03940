#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/records.h"
#include "ferntrace/settings.h"
#include "maps/maps_pacing.h"

namespace ft {

namespace browser {
class Page;
class RecoverableTab;
}

// One Google Maps search run: collect listing links from the results feed in a Chromium
// window, then read each listing's detail page into a lead, optionally enrich it from the
// business's website, and hand it to lead_callback. Writes nothing itself; talks only through
// its callbacks. run() blocks the calling thread.
class GoogleMapsScraper {
 public:
  using Enricher = std::function<ContactFindings(std::string_view website, std::function<bool()> stopped)>;

  struct Options {
    std::string origin = settings::maps_origin;
    MapsPacing pacing = {};
    bool headless = false;
    // Every pacing wait of the run goes through here.
    std::function<void(std::chrono::milliseconds)> wait = [](std::chrono::milliseconds duration) {
      std::this_thread::sleep_for(duration);
    };
  };

  GoogleMapsScraper(std::function<void(const std::string&)> log, std::function<bool(const Lead&)> lead_callback,
                    std::function<bool()> stopped);
  GoogleMapsScraper(std::function<void(const std::string&)> log, std::function<bool(const Lead&)> lead_callback,
                    std::function<bool()> stopped, Options options);

  // Throws only what the per-listing handling does not catch (browser start, search page,
  // link reads, the mouse-wheel fall-back, a browser that dies a second time); the browser is
  // closed first. A page that crashes between listings is replaced, and a browser that dies is
  // started again once, and the run goes on with the next listing.
  void run(const std::string& keyword, const std::string& location, int max_results, bool enrich = true);

  // Sleeps a uniformly drawn number of seconds between low and high (scaled by the pacing).
  void random_delay(double low = 1.2, double high = 3.2) const;

  std::function<void(const std::string&)> log;
  std::function<bool(const Lead&)> lead_callback;
  std::function<bool()> stopped;
  std::function<bool()> extraction_stopped;  // the collection test unless replaced
  std::function<void(const std::string&)> phase_callback = [](const std::string&) {};
  Enricher enricher;  // enrich_website unless replaced

  bool _captcha_detected(browser::Page& page) const;
  void _scroll_results(browser::Page& page) const;
  Lead _extract_business(browser::Page& page, const std::string& keyword, const std::string& location) const;

 private:
  std::vector<std::string> collect_links(browser::Page& page, int max_results) const;
  void extract_listings(browser::RecoverableTab& tab, const std::vector<std::string>& links,
                        const std::string& keyword, const std::string& location, int max_results, bool enrich) const;
  void recover(browser::RecoverableTab& tab) const;
  void enrich_lead(Lead& lead) const;

  Options options_;
};

}  // namespace ft
