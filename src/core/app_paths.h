#pragma once
#include <filesystem>

namespace ft {

// The folder that holds the running executable, links resolved; data/ and exports/ live under it.
std::filesystem::path application_directory();
std::filesystem::path default_database_path();  // data/leads.db under the application directory
std::filesystem::path default_exports_path();   // exports/ under the application directory

}  // namespace ft
