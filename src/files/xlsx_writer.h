#pragma once
#include <filesystem>

#include "files/table.h"

namespace ft {

// One worksheet "Sheet1": column names in row 1, then the rows. Texts stay text cells (a value
// such as "=1+1" is never taken for a formula), whole numbers are number cells.
void write_xlsx(const Table& table, const std::filesystem::path& path);

}  // namespace ft
