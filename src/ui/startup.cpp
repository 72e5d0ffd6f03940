/*
 * Creates the data folders, then builds the main window, turning a failure of either step into an
 * error box and a null result. The folders come first because the database file lives in one of
 * them. The boxes have no parent, as there is no window yet.
 */
#include "ui/startup.h"

#include <exception>
#include <system_error>

#include "store/open_database.h"
#include "ui/desktop.h"
#include "ui/main_window.h"

namespace ft {

namespace {

constexpr const char* CANNOT_START_TITLE = "Ferntrace cannot start";

QString path_text(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// One level only: the folder above it (the application directory or the data home) already exists.
bool create_folder(const std::filesystem::path& folder, Desktop& desktop) {
  std::error_code error;
  // A folder that already exists is not an error, though the call then returns false; that is why
  // the error code is tested and not the return value.
  std::filesystem::create_directory(folder, error);
  if (!error && std::filesystem::is_directory(folder)) return true;
  const QString reason = error ? QString::fromStdString(error.message()) : QString("a file of that name is in the way");
  desktop.critical(nullptr, CANNOT_START_TITLE,
                   "Ferntrace could not create the folder " + path_text(folder) + ": " + reason +
                       ".\n\nMove Ferntrace to a folder you can write to, or give yourself write access to " +
                       path_text(folder.parent_path()) + ", then start Ferntrace again.");
  return false;
}

}  // namespace

std::unique_ptr<MainWindow> open_main_window(const DataLocation& data, const std::filesystem::path& assets_dir,
                                             Desktop& desktop, const JobSettings& job_settings) {
  // The second folder is not tried once the first has failed, so the operator gets one box and not
  // two.
  if (!create_folder(data.database.parent_path(), desktop) || !create_folder(data.exports, desktop)) return nullptr;
  try {
    return std::make_unique<MainWindow>(data, assets_dir, desktop, job_settings);
  } catch (const std::exception& error) {
    // The advice depends on the kind of store: a server needs its address and login checked, while
    // a local file may be damaged or read-only. The environment decides which, since the data
    // location names a file path in both cases.
    if (is_server_address(store_from_environment_or({}))) {
      // The message names the server, database and user; the password never reaches it.
      desktop.critical(nullptr, CANNOT_START_TITLE,
                       "Ferntrace could not open its shared database: " + QString::fromUtf8(error.what()) +
                           "\n\nCheck that the server runs and that " + DATABASE_URL_VARIABLE +
                           " names it, the database and the user rightly, with the password in ~/.pgpass or "
                           "PGPASSWORD; or clear " +
                           DATABASE_URL_VARIABLE + " to use the store on this computer. Then start Ferntrace again.");
      return nullptr;
    }
    const auto& database = data.database;
    desktop.critical(nullptr, CANNOT_START_TITLE,
                     "Ferntrace could not open its database " + path_text(database) + ": " +
                         QString::fromUtf8(error.what()) +
                         "\n\nIf the file is damaged or is not a Ferntrace database, move it to another folder "
                         "(Ferntrace then creates a new, empty one); if it is read-only, make it writable. Then "
                         "start Ferntrace again.");
    return nullptr;
  }
}

}  // namespace ft
