#pragma once
// An index on each column the result tables show, in the order of its text without the case of
// A-Z, so that sorting a large table walks one small index instead of reading and sorting every
// stored row. The indexes are made in the background; until a column has its index, and for a
// view filtered without the filter index, the store sorts the rows itself.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <vector>

#include "store/record_pages.h"
#include "store/sqlite_connection.h"

namespace ft {

// Makes the indexes the store does not have yet, one at a time, until all are made or `stop` is
// asked. Throws DatabaseError when the store cannot be written to.
void build_sort_indexes(sqlite::Connection& connection, std::stop_token stop);

// The ids in view, sorted as the view asks, read from the sorted column's index; none when the
// column has no index, or a stored value is not text in the index's order. A filtered view
// gives the ids its filter keeps, in id order, as `only`; without them it gets none.
std::optional<std::vector<std::int64_t>> ids_sorted_by_index(sqlite::Connection& connection, const RowView& view,
                                                             const std::vector<std::int64_t>* only = nullptr);

}  // namespace ft
