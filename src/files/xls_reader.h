#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace ft {

// The non-empty cells of the first worksheet of a legacy XLS workbook (BIFF in a compound file)
// as texts, row by row and left to right: texts as written, numbers as number_text gives them,
// dates and times as "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" and "HH:MM:SS". Raises FileError naming
// the file for a damaged or password-protected workbook.
std::vector<std::string> xls_values(const std::filesystem::path& path);

}  // namespace ft
