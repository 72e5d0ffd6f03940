#pragma once
#include "files/output_file.h"
#include "files/table.h"

namespace ft {

// UTF-8 with a byte-order mark (so spreadsheet programs read non-ASCII letters right), a header
// line of column names, minimal quoting, and the platform's line ends. Leaves the file to be
// committed.
void write_csv(const std::vector<std::string>& columns, const NextRow& next_row, OutputFile& file);

}  // namespace ft
