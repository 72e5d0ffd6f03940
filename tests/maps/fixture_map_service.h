#pragma once
// A map service on loopback for map-search tests: a search page whose results feed grows by one
// batch of links per scroll, listing pages by place name, and a consent page when asked for.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "../support/loopback_server.h"

namespace ft::test {

// Counts the listing pages opened and the scrolls of the results feed, and records the search
// requests. A search may meet a consent page first, as a fresh profile does in some countries.
class FixtureMapService {
 public:
  enum class Consent {
    none,
    until_answered,   // a consent form until its answer is stored in a cookie
    always,           // a consent form, answered or not
    on_consent_host,  // every search moves to consent.localhost
  };

  // `batches[0]` is in the feed at load; each scroll of the feed appends the next batch. Every
  // search without results of its own (search_results_for) shows these.
  void search_results(std::vector<std::vector<std::string>> batches, const std::string& extra_body = "") {
    default_results_ = results_page(batches, extra_body);
  }

  // The results of one query, by its search path ("/maps/search/plumber+Leeds").
  void search_results_for(const std::string& search_path, std::vector<std::vector<std::string>> batches,
                          const std::string& extra_body = "") {
    results_by_path_[search_path] = results_page(batches, extra_body);
  }

  // May change between runs while the service serves.
  void ask_for_consent(Consent consent) {
    std::lock_guard lock(mutex_);
    consent_ = consent;
  }

  // The consent page presses its own "Accept all" button, as the operator would, once it sees this.
  void answer_consent() {
    std::lock_guard lock(mutex_);
    consent_answer_given_ = true;
  }

  void place(const std::string& name, const std::string& html) { places_[name] = html; }

  // Adds the search, consent and listing pages and starts serving; routes are fixed from here on.
  void serve_places() {
    serve_searches();
    serve_consent();
    site_.server().Get(
        R"(/maps/place/([^/]+).*)", [this](const httplib::Request& request, httplib::Response& response) {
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
  int consent_pages_shown() {
    std::lock_guard lock(mutex_);
    return consent_pages_shown_;
  }
  int consents_stored() {
    std::lock_guard lock(mutex_);
    return consents_stored_;
  }

  // A results page whose feed holds batches[0] at load and appends the next batch after each
  // scroll, reporting each scroll at /maps/scrolled first.
  static std::string results_page(const std::vector<std::vector<std::string>>& batches, const std::string& extra_body) {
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
    return "<title>Results</title><div role=\"feed\" style=\"height:600px;overflow-y:auto\"></div>" + extra_body +
           "<script>" + script + "</script>";
  }

 private:
  static std::string consent_page(const std::string& search_path) {
    return R"(<title>Before you continue</title><p>We use cookies and data to deliver our services.</p>
      <form action="/consent/save" method="post"><input type="hidden" name="continue" value=")" +
           search_path + R"("><button id="accept" type="submit">Accept all</button></form>
      <script>
        let pressed = false;
        setInterval(() => {
          if (pressed) return;
          const asked = new XMLHttpRequest();
          asked.open('GET', '/consent/answer-now', false);
          asked.send();
          if (asked.responseText === 'yes') { pressed = true; document.getElementById('accept').click(); }
        }, 50);
      </script>)";
  }

  void serve_searches() {
    site_.server().Get(R"(/maps/search/.*)", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      searches_.push_back(request.path);
      search_user_agents_.push_back(request.get_header_value("User-Agent"));
      const bool consented = request.get_header_value("Cookie").find("consent=yes") != std::string::npos;
      if (consent_ == Consent::on_consent_host) {
        ++consent_pages_shown_;
        response.set_redirect("http://consent.localhost:" + std::to_string(site_.port()) + "/consent/ask");
        return;
      }
      if (consent_ == Consent::always || (consent_ == Consent::until_answered && !consented)) {
        ++consent_pages_shown_;
        response.set_content(consent_page(request.path), "text/html; charset=utf-8");
        return;
      }
      const auto own = results_by_path_.find(request.path);
      response.set_content(own == results_by_path_.end() ? default_results_ : own->second, "text/html; charset=utf-8");
    });
    site_.server().Get("/maps/scrolled", [this](const httplib::Request&, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      ++scrolls_;
      response.set_content("", "text/plain");
    });
  }

  void serve_consent() {
    site_.server().Get("/consent/ask", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<title>Before you continue</title><p>Accept or reject cookies.</p>", "text/html");
    });
    site_.server().Get("/consent/answer-now", [this](const httplib::Request&, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      response.set_content(consent_answer_given_ ? "yes" : "no", "text/plain");
    });
    site_.server().Post("/consent/save", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      ++consents_stored_;
      response.set_header("Set-Cookie", "consent=yes; Path=/");
      response.set_redirect(request.get_param_value("continue"), 303);
    });
  }

  LoopbackServer site_;
  std::mutex mutex_;
  std::string default_results_;
  std::map<std::string, std::string> results_by_path_;
  Consent consent_ = Consent::none;
  bool consent_answer_given_ = false;
  std::map<std::string, std::string> places_;
  std::map<std::string, int> opened_;
  std::vector<std::string> searches_;
  std::vector<std::string> search_user_agents_;
  int scrolls_ = 0;
  int consent_pages_shown_ = 0;
  int consents_stored_ = 0;
};

// A listing page with every field the scraper reads; the website and phone only when given.
inline std::string listing_page(const std::string& name, const std::string& website, const std::string& phone) {
  std::string html = "<h1> " + name +
                     " </h1>"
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
