#include "ui/startup.h"

#include <exception>
#include <system_error>

#include "ui/desktop.h"
#include "ui/main_window.h"

namespace ft {

namespace {

constexpr const char* cannot_start_title = "Ferntrace cannot start";

QString path_text(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// One level only: the application directory itself must already exist.
bool create_folder(const std::filesystem::path& folder, Desktop& desktop) {
  std::error_code error;
  std::filesystem::create_directory(folder, error);
  if (!error && std::filesystem::is_directory(folder)) return true;
  const QString reason = error ? QString::fromStdString(error.message()) : QString("a file of that name is in the way");
  desktop.critical(nullptr, cannot_start_title,
                   "Ferntrace could not create the folder " + path_text(folder) + ": " + reason +
                       ".\n\nMove Ferntrace to a folder you can write to, or give yourself write access to " +
                       path_text(folder.parent_path()) + ", then start Ferntrace again.");
  return false;
}

}  // namespace

std::unique_ptr<MainWindow> open_main_window(const std::filesystem::path& base_dir,
                                             const std::filesystem::path& assets_dir, Desktop& desktop,
                                             const JobProfiles& profiles) {
  if (!create_folder(base_dir / "data", desktop) || !create_folder(base_dir / "exports", desktop)) return nullptr;
  try {
    return std::make_unique<MainWindow>(base_dir, assets_dir, desktop, profiles);
  } catch (const std::exception& error) {
    const auto database = base_dir / "data" / "leads.db";
    desktop.critical(nullptr, cannot_start_title,
                     "Ferntrace could not open its database " + path_text(database) + ": " +
                         QString::fromUtf8(error.what()) +
                         "\n\nIf the file is damaged or is not a Ferntrace database, move it to another folder "
                         "(Ferntrace then creates a new, empty one); if it is read-only, make it writable. Then "
                         "start Ferntrace again.");
    return nullptr;
  }
}

}  // namespace ft
