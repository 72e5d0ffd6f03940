#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace ft {

// The non-empty cells of the first worksheet (in the workbook's own sheet order) of a legacy XLS
// workbook, BIFF8 or BIFF5 in a compound file, as texts, row by row and left to right: texts as
// written (BIFF5 text in the workbook's code page), numbers as number_text gives them, dates and
// times as date_text gives them, booleans as TRUE or FALSE, formulas as their cached results;
// error cells count as empty. Charts and other substreams inside the worksheet are passed over.
// Memory stays within a few times the file's size, whatever rows and columns the worksheet claims.
// Raises UnreadableFile naming the file for a damaged, password-protected, older-format or
// foreign file, and InvalidArgument for a cell longer than any cell can be or a worksheet whose
// texts are far larger than any website list needs.
std::vector<std::string> xls_values(const std::filesystem::path& path);

}  // namespace ft
