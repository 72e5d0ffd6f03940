/*
 * Turns each reason for rejecting a workbook into an UnreadableFile whose message read_failure
 * builds from the path and that reason.
 */
#include "files/workbook_refusal.h"

#include <string>

#include "files/file_bytes.h"
#include "files/file_error.h"

namespace ft {

void refuse_damaged_workbook(const std::filesystem::path& path, std::string_view detail) {
  // The detail goes inside brackets mid-sentence, so callers pass a fragment without a full stop.
  throw UnreadableFile(read_failure(path, "the workbook is damaged (" + std::string(detail) +
                                              "); open it in the spreadsheet program and save it again"));
}

void refuse_protected_workbook(const std::filesystem::path& path) {
  throw UnreadableFile(
      read_failure(path, "the workbook is protected by a password; save it without one and pick it again"));
}

// Reached both from a file's leading bytes and from an old BOF record inside a compound file.
void refuse_older_workbook(const std::filesystem::path& path) {
  throw UnreadableFile(read_failure(path,
                                    "the workbook is in the format of Excel 4.0 or earlier, which cannot be read; "
                                    "save it as XLSX or XLS in the spreadsheet program and pick it again"));
}

void refuse_foreign_file(const std::filesystem::path& path, std::string_view what) {
  // For example, "neither XLSX nor XLS" becomes the bracketed ending of the reason.
  throw UnreadableFile(read_failure(path, "it is not an Excel workbook (" + std::string(what) + ")"));
}

}  // namespace ft
