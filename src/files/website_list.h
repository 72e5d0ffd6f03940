#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace ft {

// The distinct website addresses of a website list file (.txt, .csv, .xlsx or .xls, chosen by the
// extension alone), normalised, in the order of their first appearance.
// Raises InvalidArgument "Select an existing website list file." when the path names no regular
// file, "Supported file types are TXT, CSV, XLSX, and XLS." for any other extension, and
// "Cannot read <path>: ..." when a line or cell is longer than a spreadsheet cell can be or a
// workbook is far larger than any website list; UnreadableFile when a CSV file or a workbook cannot
// be taken as one, FileError when the file cannot be read from disk.
std::vector<std::string> read_website_file(const std::filesystem::path& path);

// The website addresses in a sequence of cell values: header cells ("website", "URLs" ...) and
// e-mail addresses are passed over, a cell may hold several addresses separated by line breaks,
// ",", ";" or "|", and an address among other words is cut out. Each is normalised, and repeats
// of an address already taken are dropped.
std::vector<std::string> websites_from_values(const std::vector<std::string>& values);

}  // namespace ft
