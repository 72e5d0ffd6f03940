/*
 * Reads a whole stored table and hands each row to a callback as texts in the order of the columns
 * asked for. Each pass fetches one batch, matches the wanted names to the table's columns, calls
 * back row by row and goes on after the last id seen. The repeatable-read transaction spans all
 * passes and commits after the last.
 */
#include "store/postgres_table_reads.h"

#include <string>
#include <vector>

#include "store/stored_table_name.h"

namespace ft {

namespace {
constexpr std::int64_t ROWS_PER_BATCH = 5000;
}  // namespace

std::size_t read_texts_in_batches(pg::Connection& connection, StoredTable table,
                                  std::span<const std::string_view> columns,
                                  const std::function<void(std::span<const std::string_view>)>& row) {
  // One snapshot for every batch, so rows saved meanwhile neither appear halfway nor shift a batch.
  pg::Transaction transaction(connection, pg::Transaction::Isolation::repeatable_read);
  const std::string select =
      std::string("SELECT * FROM ") + stored_table_name(table) + " WHERE id > $1 ORDER BY id LIMIT $2";
  std::vector<std::string_view> texts(columns.size());
  std::size_t count = 0;
  std::int64_t after = 0;
  while (true) {
    // Paging by id instead of an offset lets gaps left by deleted rows do no harm.
    const pg::Result batch = connection.exec(select, {after, ROWS_PER_BATCH});
    // Where each named column sits in the table; -1 for one it lacks.
    std::vector<int> places(columns.size(), -1);
    int id_place = 0;
    for (int place = 0; place < batch.columns(); ++place) {
      if (batch.column_name(place) == "id") id_place = place;
      for (std::size_t column = 0; column < columns.size(); ++column) {
        if (columns[column] == batch.column_name(place)) places[column] = place;
      }
    }
    for (int line = 0; line < batch.rows(); ++line) {
      for (std::size_t column = 0; column < columns.size(); ++column) {
        texts[column] = places[column] < 0 ? std::string_view() : batch.text(line, places[column]);
      }
      // The same vector is refilled for the next row, so a callback must copy what it keeps.
      row(texts);
      ++count;
    }
    // A short batch is the last: 12000 rows come as 5000, 5000 and 2000, while exactly 5000 need a
    // second, empty read.
    if (batch.rows() < ROWS_PER_BATCH) break;
    after = batch.int64(batch.rows() - 1, id_place);
  }
  transaction.commit();
  return count;
}

}  // namespace ft
