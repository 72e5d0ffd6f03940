#include "core/app_paths.h"

namespace ft {

std::filesystem::path application_directory() {
  std::error_code error;
  auto executable = std::filesystem::canonical("/proc/self/exe", error);
  if (error) return std::filesystem::current_path();
  return executable.parent_path();
}

std::filesystem::path default_database_path() { return application_directory() / "data" / "leads.db"; }

std::filesystem::path default_exports_path() { return application_directory() / "exports"; }

}  // namespace ft
