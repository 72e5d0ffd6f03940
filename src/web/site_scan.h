#pragma once
// The website scanner shared by all three jobs: the home page and up to eight relevant pages of
// one site, fetched over HTTP(S), with the contacts they show merged into one record.
#include <cstddef>
#include <functional>
#include <string_view>

#include "core/records.h"
#include "web/contact_links.h"
#include "web/crawl_queue.h"
#include "web/http_client.h"
#include "web/page_fetch.h"

namespace ft {

// Pages read after the home page, at most.
inline constexpr int MAX_RELEVANT_PAGES = 8;
inline constexpr std::size_t MAX_EMAILS = 5;
inline constexpr std::size_t MAX_PHONES = 5;
inline constexpr std::size_t MAX_SOCIAL_LINKS = 10;

// Blocking. `stopped` is asked before the first request and before every further page; absent
// means never. `settings` is the HTTP client's; the product always uses the defaults. A link the
// URL parser rejects while a page's contacts are read is not caught here (UrlError).
ContactFindings enrich_website(std::string_view website, std::function<bool()> stopped = {},
                               const HttpSettings& settings = {});

// Scans one website as enrich_website does; the jobs take one so tests can shorten time-outs.
using WebsiteScanner = std::function<ContactFindings(std::string_view website, std::function<bool()> stopped)>;

// enrich_website with these HTTP settings; the product's own with the defaults.
WebsiteScanner website_scanner(HttpSettings settings = {});

}  // namespace ft
