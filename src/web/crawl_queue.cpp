/*
 * Moves links between the set and the deque in step: a link enters `queued` with `queue` and
 * leaves with it, while `visited` is only read here and must be filled by the caller.
 */
#include "web/crawl_queue.h"

#include <vector>

#include "web/contact_links.h"

namespace ft {

std::optional<std::string> CrawlQueue::take_next() {
  if (queue.empty()) return std::nullopt;
  std::string link = std::move(queue.front());
  queue.pop_front();
  queued.erase(link);
  return link;
}

void add_candidates(CrawlQueue& crawl, std::string_view page_html, std::string_view page_url, bool prioritize) {
  std::vector<std::string> fresh;
  for (std::string& link : collect_links(page_html, page_url)) {
    if (crawl.visited.contains(link) || crawl.queued.contains(link)) continue;
    crawl.queued.insert(link);
    fresh.push_back(std::move(link));
  }
  if (prioritize) {
    // A range insert keeps the links' order.
    crawl.queue.insert(crawl.queue.begin(), fresh.begin(), fresh.end());
  } else {
    crawl.queue.insert(crawl.queue.end(), fresh.begin(), fresh.end());
  }
}

}  // namespace ft
