#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "store/database.h"

namespace ft {

// The variable that names a shared store when no --db is given.
inline constexpr const char* DATABASE_URL_VARIABLE = "FERNTRACE_DATABASE_URL";

// The store FERNTRACE_DATABASE_URL names when it is set and not empty, else `fallback`.
std::string store_from_environment_or(std::string fallback);

// True for a postgresql:// (or postgres://) address: a shared server rather than a file.
bool is_server_address(std::string_view locator);

// Opens the store a locator names: a PostgreSQL server for a server address, else the SQLite
// file at that path. Throws DatabaseError, naming the store, when it cannot be used.
std::unique_ptr<Database> open_database(std::string_view locator);

}  // namespace ft
