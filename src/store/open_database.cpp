/*
 * Picks the storage backend from the locator's prefix alone; whatever is not a server address is
 * taken as a file path.
 */
#include "store/open_database.h"

#include <cstdlib>
#include <filesystem>

#include "store/postgres_database.h"
#include "store/sqlite_database.h"

namespace ft {

std::string store_from_environment_or(std::string fallback) {
  const char* shared = std::getenv(DATABASE_URL_VARIABLE);
  return shared && *shared ? std::string(shared) : fallback;
}

bool is_server_address(std::string_view locator) {
  return locator.starts_with("postgresql://") || locator.starts_with("postgres://");
}

std::unique_ptr<Database> open_database(std::string_view locator) {
  if (is_server_address(locator)) return std::make_unique<PostgresDatabase>(std::string(locator));
  return std::make_unique<SqliteDatabase>(std::filesystem::path(locator));
}

}  // namespace ft
