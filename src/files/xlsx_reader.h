#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace ft {

// The non-empty cells of the first worksheet (in the workbook's own sheet order) of an XLSX
// workbook as texts, row by row and left to right. Shared and inline strings are taken as
// written, numbers and dates as number_text and date_text give them, booleans as TRUE or FALSE;
// error cells count as empty, and so do shared-string cells without a value. Raises
// UnreadableFile naming the file for a damaged workbook, and
// InvalidArgument for one whose parts or texts are far larger than any website list needs.
std::vector<std::string> xlsx_values(const std::filesystem::path& path);

}  // namespace ft
