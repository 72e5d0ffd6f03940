#pragma once
#include <filesystem>

#include "files/table.h"

namespace ft {

// UTF-8 with a byte-order mark (so spreadsheet programs read non-ASCII letters right), a header
// line of column names, minimal quoting, and the platform's line ends.
void write_csv(const Table& table, const std::filesystem::path& path);

}  // namespace ft
