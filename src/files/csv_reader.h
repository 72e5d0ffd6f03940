#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ft {

// The cells of a CSV text, row by row and left to right: comma separated, double-quote quoting,
// no header row, every field kept as the text written. Blank lines (empty, or only spaces and
// tabs) are skipped; the table is as wide as its first other line, and shorter lines are padded
// with empty cells.
// Raises UnreadableFile naming `path` for text that is not UTF-8, a line wider than the first
// one, or a quoted field that is never closed; InvalidArgument for a field far longer than any cell.
std::vector<std::string> csv_values(std::string_view bytes, const std::filesystem::path& path);

// Hands each record of a CSV text to `take` as it is written, with the line it starts on: decoded,
// checked and with blank lines skipped as csv_values does, but each as wide as its own line.
void for_each_csv_record(std::string_view bytes, const std::filesystem::path& path,
                         const std::function<void(std::size_t line, std::vector<std::string>& fields)>& take);

}  // namespace ft
