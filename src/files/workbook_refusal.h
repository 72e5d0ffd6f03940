#pragma once
// The refusals of a workbook file, each saying which kind of file it is and what the operator can do.
#include <filesystem>
#include <string_view>

namespace ft {

// Raises UnreadableFile: the workbook is damaged, `detail` saying where.
[[noreturn]] void refuse_damaged_workbook(const std::filesystem::path& path, std::string_view detail);

// Raises UnreadableFile: the workbook is encrypted with a password.
[[noreturn]] void refuse_protected_workbook(const std::filesystem::path& path);

// Raises UnreadableFile: the workbook is in the format of Excel 4.0 or earlier (BIFF2 to BIFF4).
[[noreturn]] void refuse_older_workbook(const std::filesystem::path& path);

// Raises UnreadableFile: the file is no Excel workbook at all, `what` saying what it is instead.
[[noreturn]] void refuse_foreign_file(const std::filesystem::path& path, std::string_view what);

}  // namespace ft
