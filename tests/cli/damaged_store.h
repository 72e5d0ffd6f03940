#pragma once
// A store that opens but cannot take a row of one table: the table's first page is overwritten,
// as a disk fault would leave it. Unlike a read-only file, this refuses root as well.
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "store/sqlite_database.h"

namespace ft::test {

inline void damage_table(const std::filesystem::path& db_path, const std::string& table) {
  SqliteDatabase{db_path};
  sqlite3* connection = nullptr;
  sqlite3_stmt* query = nullptr;
  sqlite3_open(db_path.c_str(), &connection);
  const std::string sql =
      "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master WHERE name = '" + table + "'";
  sqlite3_prepare_v2(connection, sql.c_str(), -1, &query, nullptr);
  const bool found = sqlite3_step(query) == SQLITE_ROW;
  const sqlite3_int64 root_page = found ? sqlite3_column_int64(query, 0) : 0;
  const sqlite3_int64 page_size = found ? sqlite3_column_int64(query, 1) : 0;
  sqlite3_finalize(query);
  sqlite3_close(connection);
  if (root_page < 2) throw std::runtime_error("no table " + table + " to damage in " + db_path.string());

  std::fstream file(db_path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp((root_page - 1) * page_size);
  file << std::string(100, '\xff');
  if (!file.flush()) throw std::runtime_error("could not damage " + db_path.string());
}

}  // namespace ft::test
