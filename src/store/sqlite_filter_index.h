#pragma once
// A trigram index of the cells the result tables show, outcome included, so that a filter of
// three or more characters reads the rows that hold its text from the index instead of reading
// every stored row. One FTS5 table per result table holds no copy of the text, only its
// trigrams; triggers keep it in step with every write, by this program or any other. Rows stored
// before the index existed are added in the background a chunk at a time, and until they all
// are the filter reads every row as before. A store that cannot be written to is filtered without
// an index it does not already have.
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "store/database.h"
#include "store/sqlite_connection.h"

namespace ft {

// The index of a table: its FTS5 table and the MATCH expression that selects the rows a view's
// filter shows.
struct IndexedFilter {
  std::string index_table;
  std::string match;
};

// How the index answers a filter over these columns, exactly as the cell filter would: when the
// index covers every column, the text has three characters or more and all of them are ASCII
// (the index folds the case of other letters differently); none otherwise. The index must also
// be complete (filter_index_complete).
std::optional<IndexedFilter> indexed_filter(StoredTable table, const std::vector<std::string>& columns,
                                            std::string_view typed);

// True when the table's index holds every stored row.
bool filter_index_complete(sqlite::Connection& connection, StoredTable table);

// Creates what is missing of the three indexes, then adds the rows stored before them until all
// are in or `stop` is asked. Throws DatabaseError when the store cannot be written to.
void build_filter_indexes(sqlite::Connection& connection, std::stop_token stop);

}  // namespace ft
