#pragma once
// A list of map searches for one run, read from a TXT or CSV file.
#include <filesystem>
#include <vector>

#include "maps/maps_query.h"

namespace ft {

// The queries of the file in file order, one per non-blank line: the keyword, then the location
// after the first tab (or, on a line without one, the first comma); in a CSV file the two fields
// of a record (or, for a record of one field, its parts around the first tab). Both are trimmed;
// a first line "keyword,location" (or with a tab) is a header and skipped. Raises InvalidArgument naming the line for a
// line without a keyword or a location, and for a file that is missing, not TXT or CSV, or too large; FileError for a
// CSV text that cannot be read.
std::vector<MapsQuery> read_maps_queries_file(const std::filesystem::path& path);

}  // namespace ft
