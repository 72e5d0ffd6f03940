#pragma once
// The bounds and starting values of the jobs' inputs, shared by the window's fields and
// ferntrace-cli's options.
#include <cstddef>

namespace ft {

// Google Leads: listings per search.
inline constexpr int MAX_LEADS_LIMIT = 5000;
inline constexpr int DEFAULT_MAX_LEADS = 25;
// Google Leads over a whole area, searched view by view: listings per area.
inline constexpr int MAX_AREA_LEADS_LIMIT = 50000;

// Directory Extractor: rows per results page.
inline constexpr int MAX_DIRECTORY_ROWS_LIMIT = 500;
inline constexpr int DEFAULT_MAX_DIRECTORY_ROWS = 50;

// Website Contact Finder: websites scanned at once.
inline constexpr int MIN_PARALLEL_SITES = 1;
inline constexpr int MAX_PARALLEL_SITES = 32;

}  // namespace ft
