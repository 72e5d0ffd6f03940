#pragma once
// Fetching one page of a scanned site: https falls back to plain http, and only HTML counts.
#include <array>
#include <cstddef>
#include <string>

#include "web/http_client.h"

namespace ft {

// The three request headers every page request sends.
inline const std::array<std::string, 3> HEADERS = {
    "User-Agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/126.0 Safari/537.36",
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8",
    "Accept-Language: en-US,en;q=0.8",
};

// A page is read up to this many characters; the rest never arrives.
inline constexpr std::size_t MAX_PAGE_CHARACTERS = 1'000'000;
// A failure's message is cut to this many characters before it reaches a status text.
inline constexpr std::size_t MAX_FETCH_ERROR_CHARACTERS = 180;

struct FetchResult {
  std::string html;       // empty on failure
  std::string final_url;  // after redirects; the given address on failure
  std::string error;      // empty on success
};

// GETs the address (then, for https, the same address over http) with HEADERS and returns the
// first HTML answer. `session` is the scan's client; without one a fresh client is used.
FetchResult fetch(const std::string& url, HttpClient* session = nullptr);

}  // namespace ft
