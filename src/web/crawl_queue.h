#pragma once
// The links of one site scan: those already fetched, and those waiting in crawl order.
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace ft {

// Every link here is in canonical form.
struct CrawlQueue {
  std::set<std::string> visited;  // fetched, or known as fetched through a redirect
  std::set<std::string> queued;   // waiting in `queue`
  std::deque<std::string> queue;  // taken from the front

  // The next waiting link, or no value when none is left.
  std::optional<std::string> take_next();
};

// Queues the page's relevant links that are neither visited nor waiting. A prioritised page's
// links go to the front of the queue, in their order, so the crawl follows the page just read.
void add_candidates(CrawlQueue& crawl, std::string_view page_html, std::string_view page_url, bool prioritize = false);

}  // namespace ft
