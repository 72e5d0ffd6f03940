#pragma once
// A map service on loopback for map-search tests: a search page whose results feed grows by one
// batch of links per scroll, and listing pages by place name.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "../support/loopback_server.h"

namespace ft::test {

// Counts the listing pages opened and the scrolls of the results feed, and records the search
// requests.
class FixtureMapService {
 public:
  // `batches[0]` is in the feed at load; each scroll of the feed appends the next batch.
  void search_results(std::vector<std::vector<std::string>> batches, const std::string& extra_body = "") {
    std::string script = "const batches = [";
    for (const auto& batch : batches) {
      script += "[";
      for (const auto& href : batch) script += "'" + href + "',";
      script += "],";
    }
    script += R"(];
      const feed = document.querySelector('div[role="feed"]');
      let next = 0;
      const addBatch = () => {
        if (next >= batches.length) return;
        for (const href of batches[next++]) {
          const a = document.createElement('a'); a.href = href; a.textContent = href;
          const row = document.createElement('div'); row.style.height = '400px'; row.appendChild(a);
          feed.appendChild(row);
        }
        const spacer = document.createElement('div'); spacer.style.height = '4000px'; feed.appendChild(spacer);
      };
      addBatch();
      // Each scroll asked of the feed is reported before it happens, so the count is complete
      // when the scraper's script returns.
      const scrollFeed = feed.scrollBy.bind(feed);
      feed.scrollBy = (...delta) => {
        const report = new XMLHttpRequest();
        report.open('GET', '/maps/scrolled', false);
        report.send();
        scrollFeed(...delta);
      };
      // Like the real feed, new results arrive a moment after the feed was scrolled.
      let seenTop = 0;
      setInterval(() => { if (feed.scrollTop > seenTop) { seenTop = feed.scrollTop; addBatch(); } }, 20);)";
    site_.server().Get(R"(/maps/search/.*)", [=, this](const httplib::Request& request, httplib::Response& response) {
      {
        std::lock_guard lock(mutex_);
        searches_.push_back(request.path);
        search_user_agents_.push_back(request.get_header_value("User-Agent"));
      }
      response.set_content("<title>Results</title><div role=\"feed\" style=\"height:600px;overflow-y:auto\"></div>" +
                               extra_body + "<script>" + script + "</script>",
                           "text/html; charset=utf-8");
    });
    site_.server().Get("/maps/scrolled", [this](const httplib::Request&, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      ++scrolls_;
      response.set_content("", "text/plain");
    });
  }

  void place(const std::string& name, const std::string& html) {
    places_[name] = html;
  }

  // Adds the listing pages and starts serving; routes are fixed from here on.
  void serve_places() {
    site_.server().Get(R"(/maps/place/([^/]+).*)", [this](const httplib::Request& request, httplib::Response& response) {
      const std::string name = request.matches[1];
      std::lock_guard lock(mutex_);
      ++opened_[name];
      const auto found = places_.find(name);
      response.set_content(found == places_.end() ? "<h1>Unknown</h1>" : found->second, "text/html; charset=utf-8");
    });
    site_.start();
  }

  std::string origin() const { return site_.origin(); }
  int opened(const std::string& name) {
    std::lock_guard lock(mutex_);
    return opened_[name];
  }
  std::vector<std::string> searches() {
    std::lock_guard lock(mutex_);
    return searches_;
  }
  std::vector<std::string> search_user_agents() {
    std::lock_guard lock(mutex_);
    return search_user_agents_;
  }
  int scrolls() {
    std::lock_guard lock(mutex_);
    return scrolls_;
  }

 private:
  LoopbackServer site_;
  std::mutex mutex_;
  std::map<std::string, std::string> places_;
  std::map<std::string, int> opened_;
  std::vector<std::string> searches_;
  std::vector<std::string> search_user_agents_;
  int scrolls_ = 0;
};

// A listing page with every field the scraper reads; the website and phone only when given.
inline std::string listing_page(const std::string& name, const std::string& website, const std::string& phone) {
  std::string html = "<h1> " + name + " </h1>"
                     "<button jsaction=\"pane.rating.category\">Pizza  restaurant</button>"
                     "<div class=\"F7nice\"><span aria-hidden=\"true\">4.5</span>"
                     "<span aria-label=\"120 reviews\">(120)</span></div>"
                     "<button data-item-id=\"address\">Via Roma 1,\n Rome</button>"
                     "<div aria-label=\"Hours\">Open \u00b7 Closes 22:00</div>";
  if (!website.empty()) html += "<a data-item-id=\"authority\" href=\"" + website + "\">site</a>";
  if (!phone.empty()) html += "<button data-item-id=\"phone:tel:1\">" + phone + "</button>";
  return html;
}

}  // namespace ft::test
