// export: every stored row of one table, newest first, written as a CSV or Excel file.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/interrupt.h"
#include "core/app_paths.h"
#include "core/errors.h"
#include "files/export.h"
#include "store/open_database.h"

namespace ft::cli {
namespace {

// What run_export needs to know about a table: the word --table accepts, the prefix handed to
// export_rows, the Database method that reads its rows, and the refusal when there are none.
struct ExportTable {
  const char* name;
  const char* prefix;
  // A pointer to a const member function, so a new table needs a row in EXPORT_TABLES and no
  // branch in run_export.
  std::vector<Record> (Database::*read)() const;
  const char* nothing_stored;
};

const ExportTable EXPORT_TABLES[] = {
    {"leads", "google_leads", &Database::get_leads, "No Google leads have been saved yet."},
    {"website_scans", "website_contacts", &Database::get_scans, "No website contacts have been scanned yet."},
    {"directory_leads", "directory_leads", &Database::get_directory_leads, "No directory leads have been saved yet."},
};

// The reference points into the static array and stays valid for the whole run; an unknown name
// throws, so a caller never has to test the result.
const ExportTable& table_named(const std::string& name) {
  for (const auto& table : EXPORT_TABLES) {
    if (name == table.name) return table;
  }
  throw UsageError("--table must be leads, website_scans or directory_leads, not \"" + name + "\"");
}

int run_export(const Args& args) {
  if (!args.positional.empty()) throw UsageError("unexpected argument \"" + args.positional.front() + "\"");
  const auto table_name = args.value("table");
  const auto format = args.value("format");
  if (!table_name) throw UsageError("--table is required");
  if (!format) throw UsageError("--format is required");
  if (*format != "csv" && *format != "xlsx") {
    throw UsageError("--format must be csv or xlsx, not \"" + *format + "\"");
  }
  const ExportTable& table = table_named(*table_name);

  // A store that does not exist holds nothing; opening it would leave an empty file behind.
  const std::string locator = store_locator(args);
  std::vector<Record> rows;
  // The temporary store lives until the end of this statement, long enough for the read, and is
  // then closed before the file is written. The outer parentheses are needed because a call binds
  // tighter than .*.
  if (is_server_address(locator) || std::filesystem::exists(locator)) rows = ((*open_store_at(locator)).*table.read)();
  // A missing store file and an empty table end alike here, with status 2 and no output file.
  if (rows.empty()) throw InvalidArgument(table.nothing_stored);
  const auto out = args.value("out");
  // Held until the function returns, so it covers the whole write; it starts only now because
  // nothing earlier creates an output file.
  const RemoveTemporaryOutputsOnSignal interrupted_exports_leave_nothing;
  const ExportedFile written =
      export_rows(rows, out ? std::filesystem::path(*out) : default_data_location().exports, table.prefix, *format);
  // The note goes to stderr so that stdout holds just the path.
  if (written.cut_cells > 0) std::cerr << cut_cells_note(written) << std::endl;
  std::cout << written.path.string() << std::endl;
  return 0;
}

const Registration EXPORT_COMMAND{Command{
    "export",
    "export --table leads|website_scans|directory_leads --format csv|xlsx [--out DIR] [--db PATH]",
    "Write every stored row of a table, newest first, to a new CSV or Excel file and print its path.",
    {{"table", true}, {"format", true}, {"out", true}, DB_OPTION},
    run_export,
}};

}  // namespace
}  // namespace ft::cli
