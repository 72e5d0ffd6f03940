#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace ft {

// The non-empty cells of a workbook's first worksheet as texts, row by row and left to right.
// The file's content decides between XLSX and XLS, whatever its name says. Raises UnreadableFile
// naming the file when it is empty, no workbook of either kind, in a format older than Excel 5.0,
// password-protected or damaged; FileError when it cannot be read from disk; InvalidArgument when
// it is far larger than any website list needs.
std::vector<std::string> workbook_values(const std::filesystem::path& path);

}  // namespace ft
