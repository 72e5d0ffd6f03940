#pragma once
// Whole-table reads on PostgreSQL that hold one batch of rows in memory at a time, however large
// the table.
#include <cstddef>
#include <functional>
#include <span>
#include <string_view>

#include "store/database.h"
#include "store/pg_connection.h"

namespace ft {

// Database::read_texts_oldest_first on one connection: one snapshot, read in id order in batches.
std::size_t read_texts_in_batches(pg::Connection& connection, StoredTable table,
                                  std::span<const std::string_view> columns,
                                  const std::function<void(std::span<const std::string_view>)>& row);

}  // namespace ft
