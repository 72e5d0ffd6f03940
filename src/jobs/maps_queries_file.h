#pragma once
// A list of map searches for one run, read from a TXT or CSV file.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "maps/maps_query.h"

namespace ft {

// Longer than any real search; a line beyond this is refused rather than sent to the map service.
inline constexpr std::size_t MAX_SEARCH_CHARACTERS = 500;

// What the operator should hear about a file that was read all the same.
using QueriesFileWarning = std::function<void(const std::string& warning)>;

// The queries of the file in file order, one per non-blank line: the keyword, then the location
// after the first tab (or, on a line without one, the first comma); in a CSV file the two fields
// of a record (or, for a record of one field, its parts around the first tab). Control characters
// in either become spaces, and both are trimmed; a first line "keyword,location" (or with a tab)
// is a header and skipped. A quoted CSV value that holds a line break is read with a space in its
// place and reported to `warn`. Raises InvalidArgument naming the line for a line without a
// keyword or a location, or with a search (keyword, space, location) longer than
// MAX_SEARCH_CHARACTERS; and naming the file for one that is missing, not TXT or CSV, too large,
// not UTF-8 text, or not well-formed CSV.
std::vector<MapsQuery> read_maps_queries_file(const std::filesystem::path& path, const QueriesFileWarning& warn = {});

}  // namespace ft
