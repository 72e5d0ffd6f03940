#include "files/export.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "files/csv_writer.h"
#include "files/table.h"
#include "files/xlsx_writer.h"

namespace ft {

namespace {

std::string local_timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y%m%d_%H%M%S", &local);
  return std::string(text, length);
}

void ensure_folder(const std::filesystem::path& folder) {
  // Only the last folder is created: its parent, the application's own folder, is expected to exist.
  std::error_code error;
  std::filesystem::create_directory(folder, error);
  if (error) throw FileError("Cannot create the export folder " + folder.string() + ": " + error.message());
}

}  // namespace

std::filesystem::path export_rows(const std::vector<Record>& rows, const std::filesystem::path& export_dir,
                                  std::string_view prefix, std::string_view ext) {
  ensure_folder(export_dir);
  const auto path =
      export_dir / (std::string(prefix) + "_" + local_timestamp() + "." + std::string(ext));
  const Table table = table_from_records(rows);
  if (ext == "csv") {
    write_csv(table, path);
  } else {
    write_xlsx(table, path);
  }
  return path;
}

}  // namespace ft
