/*
 * Exports records or streamed rows to a new, time-stamped file. export_rows builds a table and
 * passes it to export_table, which prepares the folder, opens the output file, lets the CSV or
 * workbook writer fill it, and commits it last.
 */
#include "files/export.h"

#include <ctime>
#include <string>

#include "files/csv_writer.h"
#include "files/export_leftovers.h"
#include "files/output_file.h"
#include "files/table.h"
#include "files/xlsx_writer.h"

namespace ft {

namespace {

std::string local_timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  // The sweep in export_leftovers.cpp recognises names by this same shape, eight digits, an
  // underscore and six digits, so the two must change together.
  const std::size_t length = std::strftime(text, sizeof text, "%Y%m%d_%H%M%S", &local);
  return std::string(text, length);
}

void ensure_folder(const std::filesystem::path& folder) {
  // Only the last folder is created: its parent, the application's own folder, is expected to exist.
  std::error_code error;
  // A folder that already exists sets no error, so repeated exports pass.
  std::filesystem::create_directory(folder, error);
  if (error) throw FileError("Cannot create the export folder " + folder.string() + ": " + error.message());
}

}  // namespace

ExportedFile export_rows(const std::vector<Record>& rows, const std::filesystem::path& export_dir,
                         std::string_view prefix, std::string_view ext) {
  const Table table = table_from_records(rows);
  return export_table(table.columns, rows_of(table), export_dir, prefix, ext);
}

ExportedFile export_table(const std::vector<std::string>& columns, const NextRow& next_row,
                          const std::filesystem::path& export_dir, std::string_view prefix, std::string_view ext) {
  ensure_folder(export_dir);
  // Needs the folder to exist; it throws nothing, so a failed sweep does not stop the export.
  remove_stale_temporary_exports(export_dir);
  // Created first, so that the system's reason (permissions, a full disk) is what a failure reports.
  OutputFile file(export_dir / (std::string(prefix) + "_" + local_timestamp() + "." + std::string(ext)));
  ExportedFile written;
  if (ext == "csv") {
    write_csv(columns, next_row, file);
  } else {
    written.cut_cells = write_xlsx(columns, next_row, file);
  }
  // Reached only when the writer did not throw. The path is taken from commit because a name
  // already in use gets a suffix such as _2.
  written.path = file.commit();
  return written;
}

std::string cut_cells_note(const ExportedFile& file) {
  // Only a count of 1 takes the singular wording; 0 reads "0 cells".
  const bool one = file.cut_cells == 1;
  return std::to_string(file.cut_cells) + (one ? " cell" : " cells") + " of " + file.path.filename().string() +
         (one ? " was" : " were") + " longer than the 32,767 characters an Excel cell holds and " +
         (one ? "was" : "were") + " cut to fit.";
}

}  // namespace ft
