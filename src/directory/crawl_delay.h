#pragma once
// The pause a site's robots.txt asks between requests (Crawl-delay), for the workers that take
// turns on its host.
#include <chrono>
#include <optional>
#include <string_view>

#include "web/http_client.h"

namespace ft {

// Longer delays are held to this, so one site's wish cannot stall its items for minutes.
inline constexpr std::chrono::seconds MAX_CRAWL_DELAY{30};

// The Crawl-delay of the group that names `user_agent` (a product token found in it), else of
// the "*" group; nothing when that group gives none, or no number of seconds. At most
// MAX_CRAWL_DELAY.
std::optional<std::chrono::milliseconds> robots_crawl_delay(std::string_view content, std::string_view user_agent);

// The Crawl-delay of the website's robots.txt for this product's user agent, in one plain request;
// nothing when the file is missing, refused or not rules. Never throws for network trouble.
std::optional<std::chrono::milliseconds> fetch_crawl_delay(std::string_view website, const HttpSettings& settings = {});

}  // namespace ft
