#include "directory/directory_page_harvest.h"

#include <future>
#include <nlohmann/json.hpp>
#include <thread>
#include <unordered_map>

#include "browser/recoverable_tab.h"
#include "core/text.h"
#include "core/unicode_text.h"
#include "core/url_normalization.h"
#include "directory/candidate_normalization.h"
#include "directory/card_script.h"
#include "directory/directory_access_error.h"
#include "directory/user_agent.h"

namespace ft {
namespace {

using nlohmann::json;

constexpr int MAX_COLLECTION_CYCLES = 8;
constexpr int STABLE_HEIGHTS_TO_STOP = 2;
constexpr browser::Viewport VIEWPORT{1440, 1000};

// Listings merged over the collection cycles: one entry per raw identity, kept at the place
// where it was first found, holding the content found last.
class CandidateCollection {
 public:
  void add(const json& candidate) {
    const std::string identity = identity_of(candidate);
    if (identity.empty()) return;
    if (const auto found = index_.find(identity); found != index_.end()) {
      candidates_[found->second] = candidate;
      return;
    }
    index_.emplace(identity, candidates_.size());
    candidates_.push_back(candidate);
  }
  std::size_t size() const { return candidates_.size(); }
  json results() const { return json(candidates_); }

 private:
  static std::string text_form(const json& candidate, const char* name) {
    if (!candidate.is_object()) return {};
    const auto found = candidate.find(name);
    if (found == candidate.end() || found->is_null()) return {};
    return found->is_string() ? found->get<std::string>() : found->dump();
  }
  static std::string identity_of(const json& candidate) {
    for (const char* name : {"website", "profile_url", "name"}) {
      if (std::string value = text_form(candidate, name); !value.empty()) return unicode_text::lower_case(value);
    }
    return {};
  }

  std::vector<json> candidates_;
  std::unordered_map<std::string, std::size_t> index_;
};

std::string text_member(const json& payload, const char* name) {
  if (!payload.is_object()) return {};
  const auto found = payload.find(name);
  return found != payload.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The gate's request blocks, so it runs on a thread of its own while this one waits.
RobotsVerdict pass_robots_gate(const std::string& url, const HarvestPacing& pacing) {
  RobotsVerdict verdict = std::async(std::launch::async, [&] { return check_robots(url, pacing.robots); }).get();
  if (!verdict.allowed) throw DirectoryAccessError(verdict.reason);
  return verdict;
}

// A redirect, by the server or by the page itself, may have left the address that passed the
// gate: the page in view has to pass it too, and its rows name the page in view. An address
// that is not a web address (about:blank) has no robots.txt of its own.
std::string address_in_view(browser::Page& page, const std::string& requested_url, const HarvestPacing& pacing) {
  const std::string current_url = normalize_url(page.url());
  if (current_url.empty() || current_url == requested_url) return requested_url;
  pass_robots_gate(current_url, pacing);
  return current_url;
}

void refuse_blocked_page(browser::Page& page, const HarvestPacing& pacing) {
  const std::string body = unicode_text::lower_case(clean_text(page.text("body", pacing.body_text_timeout)));
  for (const char* marker : BLOCK_MARKERS) {
    if (body.find(marker) != std::string::npos) {
      throw DirectoryAccessError("The directory requires verification, login, or permission. No bypass was attempted.");
    }
  }
}

json collect_candidates(browser::Page& page, std::size_t max_results, const StopRequested& stopped,
                        const HarvestPacing& pacing) {
  CandidateCollection collection;
  std::string title;
  std::string heading;
  double previous_height = 0;
  int stable_count = 0;
  for (int cycle = 0; cycle < MAX_COLLECTION_CYCLES; ++cycle) {
    if (stopped()) break;
    const json payload = page.evaluate_function(std::string(EXTRACT_DIRECTORY_CARDS_JS));
    title = text_member(payload, "page_title");
    heading = text_member(payload, "page_heading");
    if (payload.is_object() && payload.contains("results") && payload["results"].is_array()) {
      for (const json& candidate : payload["results"]) collection.add(candidate);
    }
    if (collection.size() >= max_results) break;

    const json height_value = page.evaluate("document.documentElement.scrollHeight");
    const double height = height_value.is_number() ? height_value.get<double>() : 0;
    stable_count = height == previous_height ? stable_count + 1 : 0;
    if (stable_count >= STABLE_HEIGHTS_TO_STOP) break;
    previous_height = height;
    page.evaluate("window.scrollTo(0, document.documentElement.scrollHeight)");
    std::this_thread::sleep_for(pacing.scroll_wait);
  }
  return {{"page_title", title}, {"page_heading", heading}, {"results", collection.results()}};
}

// What one visit of the page gave: the address it ended at (which names the rows) and its candidates.
struct Harvest {
  std::string address;
  json candidates;
};

Harvest harvest_candidates(browser::Page& page, const std::string& page_url, std::size_t max_results,
                           const StopRequested& stopped, const HarvestPacing& pacing) {
  page.navigate(page_url, pacing.navigation_timeout);
  std::this_thread::sleep_for(pacing.settle_wait);
  std::string address = address_in_view(page, page_url, pacing);
  refuse_blocked_page(page, pacing);
  return {std::move(address), collect_candidates(page, max_results, stopped, pacing)};
}

}  // namespace

std::vector<DirectoryRow> extract_directory_page(std::string_view url, std::size_t max_results, const HarvestLog& log,
                                                 const StopRequested& stopped, std::string_view keyword,
                                                 const HarvestPacing& pacing) {
  const std::string page_url = normalize_url(url);
  if (page_url.empty()) throw DirectoryAccessError("Enter a valid HTTP or HTTPS directory URL.");

  log("Checking the website's robots.txt rules...");
  const RobotsVerdict verdict = pass_robots_gate(page_url, pacing);
  log(verdict.reason + ". Opening the public directory page...");

  browser::RecoverableTab tab({.headless = true}, {.viewport = VIEWPORT, .user_agent = USER_AGENT});
  Harvest harvest;
  try {
    harvest = harvest_candidates(tab.page(), page_url, max_results, stopped, pacing);
  } catch (const BrowserError&) {
    // A page or browser lost on the way gets one more try on a fresh one; anything else stands.
    if (!tab.lost()) throw;
    const std::string reason = tab.loss_reason();
    tab.recover();
    log(reason + " Opening the public directory page again...");
    harvest = harvest_candidates(tab.page(), page_url, max_results, stopped, pacing);
  }
  std::vector<DirectoryRow> rows =
      normalize_directory_candidates(harvest.candidates, harvest.address, max_results, keyword);
  if (rows.empty() && !stopped()) {
    throw DirectoryAccessError(
        "No recognizable company listings were found on this page. Try another directory results URL.");
  }
  return rows;
}

}  // namespace ft
