/*
 * Decides where the program keeps its database and exports and where it finds its icons. A system
 * install goes straight to the user's data home; otherwise the executable's folder is tested for
 * write access first, with the data home as the fallback. Only the data home branch creates a
 * folder.
 */
#include "core/app_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "ferntrace/settings.h"

namespace ft {

namespace {

std::filesystem::path home_directory() {
  // An empty HOME counts as unset; the password entry of the real user id comes next, then the
  // working folder.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return std::filesystem::current_path();
}

std::filesystem::path user_data_home() {
  // A relative $XDG_DATA_HOME is invalid and ignored, so the store never depends on the working folder.
  if (const char* data_home = std::getenv("XDG_DATA_HOME"); data_home && *data_home == '/') return data_home;
  return home_directory() / ".local" / "share";
}

}  // namespace

std::filesystem::path application_directory() {
  std::error_code error;
  // Linux links /proc/self/exe to the running binary, so a start through a symlink still yields
  // the real file's folder.
  auto executable = std::filesystem::canonical("/proc/self/exe", error);
  if (error) return std::filesystem::current_path();
  return executable.parent_path();
}

DataLocation DataLocation::beside(const std::filesystem::path& folder) {
  return {folder / "data" / "leads.db", folder / "exports"};
}

DataLocation DataLocation::in_user_data_home() {
  const auto folder = user_data_home() / "ferntrace";
  return {folder / "leads.db", folder / "exports"};
}

namespace {

DataLocation prepared_user_data_home() {
  auto location = DataLocation::in_user_data_home();
  std::error_code ignored;
  std::filesystem::create_directories(location.database.parent_path(), ignored);
  return location;
}

}  // namespace

DataLocation data_location(const std::filesystem::path& application_dir) {
  // A missing folder fails this check too and leads to the data home.
  if (::access(application_dir.c_str(), W_OK) == 0) return DataLocation::beside(application_dir);
  return prepared_user_data_home();
}

DataLocation default_data_location() {
  // root may write to /usr/bin, yet an installed Ferntrace must not put its data there.
  if (settings::SYSTEM_INSTALL) return prepared_user_data_home();
  return data_location(application_directory());
}

std::filesystem::path assets_directory(const std::filesystem::path& application_dir) {
  const auto beside = application_dir / "assets";
  std::error_code error;
  if (std::filesystem::is_directory(beside, error)) return beside;
  // For /usr/bin this gives /usr/share/ferntrace/assets, returned without checking that it exists.
  return application_dir.parent_path() / "share" / "ferntrace" / "assets";
}

}  // namespace ft
