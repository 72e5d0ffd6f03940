#pragma once
#include <cstddef>

#include "files/output_file.h"
#include "files/table.h"

namespace ft {

// One worksheet "Sheet1": column names in row 1, then the rows. Texts stay text cells (a value
// such as "=1+1" is never taken for a formula) and are made fit for a cell as xlsx_cell_text
// says; whole numbers are number cells. Returns how many cells had to be cut to the cell limit.
// Leaves the file to be committed.
std::size_t write_xlsx(const std::vector<std::string>& columns, const NextRow& next_row, OutputFile& file);

}  // namespace ft
