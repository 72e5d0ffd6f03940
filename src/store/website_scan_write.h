#pragma once
// The one statement that stores a scan row, shared by the plain save and the run queue, which
// runs it inside its own transaction.
#include "core/records.h"
#include "store/pg_connection.h"
#include "store/sqlite_connection.h"

namespace ft {

// A website scanned again replaces its earlier row. Runs inside the caller's transaction.
void insert_website_scan(sqlite::Connection& connection, const ScanRow& row);
void insert_website_scan(pg::Connection& connection, const ScanRow& row);

}  // namespace ft
