#include "store/open_database.h"

#include <filesystem>

#include "store/postgres_database.h"
#include "store/sqlite_database.h"

namespace ft {

bool is_server_address(std::string_view locator) {
  return locator.starts_with("postgresql://") || locator.starts_with("postgres://");
}

std::unique_ptr<Database> open_database(std::string_view locator) {
  if (is_server_address(locator)) return std::make_unique<PostgresDatabase>(std::string(locator));
  return std::make_unique<SqliteDatabase>(std::filesystem::path(locator));
}

}  // namespace ft
