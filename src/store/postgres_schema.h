#pragma once
// The store's tables on PostgreSQL: the same tables, columns and indexes as the SQLite file,
// translated from its own statements, so the two cannot drift apart.
#include <string>
#include <string_view>
#include <vector>

#include "store/pg_connection.h"

namespace ft {

// A statement written for SQLite as PostgreSQL reads it: numbered parameters, whole numbers as
// BIGINT, row ids from an identity, lower() folding A to Z alone as SQLite's does. Only for this store's own
// fixed statements, which hold no "?" inside a literal.
std::string postgres_sql(std::string_view sqlite_sql);

// Creates what is missing: the functions, the tables, indexes and queue tables. Programs that
// open a new database at the same moment take turns; a database that has it all is only checked,
// so a role that may read but not create can open it.
void ensure_postgres_schema(pg::Connection& connection);

}  // namespace ft
