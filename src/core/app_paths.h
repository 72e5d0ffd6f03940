#pragma once
#include <filesystem>

namespace ft {

// The folder that holds the running executable, links resolved.
std::filesystem::path application_directory();

// Where the store and the exports live.
struct DataLocation {
  std::filesystem::path database;  // the leads.db file
  std::filesystem::path exports;   // the folder that receives every export

  // data/leads.db and exports/ under the given folder: the portable folder and the build tree.
  static DataLocation beside(const std::filesystem::path& folder);
  // ferntrace/leads.db and ferntrace/exports/ under $XDG_DATA_HOME, or ~/.local/share when it is
  // unset, empty or not an absolute path.
  static DataLocation in_user_data_home();
};

// Beside the application directory when this user may write there, else in the user's data home:
// an installed Ferntrace cannot write under /usr. The data home's ferntrace/ folder is created
// (parents included) when missing, since the store and the exports create only their own folder;
// a failure shows later, in their own words.
DataLocation data_location(const std::filesystem::path& application_dir);
// data_location(application_directory()), or always the data home in the installed package.
DataLocation default_data_location();

// The header icons: assets/ beside the executable, else the installed share/ferntrace/assets.
std::filesystem::path assets_directory(const std::filesystem::path& application_dir);

}  // namespace ft
