#pragma once
// Harvests the company listings of one public directory results page in headless Chromium:
// robots.txt gate, verification check, then the card script while scrolling.
#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"
#include "directory/robots_gate.h"

namespace ft {

// Phrases in a page's text that mean it asks for verification, login or permission.
inline constexpr std::array<const char*, 7> BLOCK_MARKERS{
    "verify you are human", "checking your browser", "unusual traffic", "access denied", "captcha",
    "sign in to continue",  "log in to continue"};

// The harvest's waits and time-outs; tests shorten them, the application keeps the defaults.
struct HarvestPacing {
  std::chrono::milliseconds navigation_timeout{90000};
  std::chrono::milliseconds settle_wait{3500};
  std::chrono::milliseconds body_text_timeout{10000};
  std::chrono::milliseconds scroll_wait{1200};
  HttpSettings robots{};
};

using HarvestLog = std::function<void(const std::string&)>;
using StopRequested = std::function<bool()>;

// Returns the page's directory rows (normalize_directory_candidates), named after the address the
// page ended at once loaded. Throws DirectoryAccessError for an invalid address, a robots refusal
// of the address given or of the one a redirect led to, a verification wall, or a page without
// listings (unless a stop was requested); browser failures leave as BrowserError. The browser is
// always closed before this returns.
std::vector<DirectoryRow> extract_directory_page(std::string_view url, std::size_t max_results, const HarvestLog& log,
                                                 const StopRequested& stopped, std::string_view keyword = {},
                                                 const HarvestPacing& pacing = {});

}  // namespace ft
