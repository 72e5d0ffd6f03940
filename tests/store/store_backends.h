#pragma once
// The store's tests run on every back-end: an empty store of each, opened as the program opens
// one, with plain SQL beside it to arrange or inspect what the store holds behind its back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "store/open_database.h"
#include "store/pg_connection.h"
#include "store/sqlite_connection.h"
#include "support/postgres_server.h"
#include "support/temp_folder.h"

namespace ft::test {

class BackendStore {
 public:
  virtual ~BackendStore() = default;
  // What open_database() is given: the file's path or the server's address.
  virtual std::string locator() const = 0;
  // Runs statements as written; they must read the same on every back-end.
  virtual void execute(const std::string& sql) const = 0;
  virtual std::vector<Record> query(const std::string& sql) const = 0;
  // From now on every insert into the table fails, as a store that refuses a row does.
  virtual void refuse_inserts(const std::string& table) const = 0;
  std::unique_ptr<Database> open() const { return open_database(locator()); }
};

class SqliteBackendStore : public BackendStore {
 public:
  std::string locator() const override { return (folder_ / "data" / "leads.db").string(); }
  void execute(const std::string& sql) const override { sqlite::Connection(locator()).execute(sql.c_str()); }
  std::vector<Record> query(const std::string& sql) const override {
    sqlite::Connection connection(locator());
    sqlite::Statement statement = connection.prepare(sql);
    std::vector<Record> rows;
    while (statement.step()) rows.push_back(statement.row());
    return rows;
  }
  void refuse_inserts(const std::string& table) const override {
    execute("CREATE TRIGGER refuse BEFORE INSERT ON " + table + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
  }

 private:
  TempFolder folder_;
};

class PostgresBackendStore : public BackendStore {
 public:
  std::string locator() const override { return PostgresServer::instance().url(database_); }
  void execute(const std::string& sql) const override { pg::Connection(locator()).exec(sql); }
  std::vector<Record> query(const std::string& sql) const override {
    return pg::Connection(locator()).exec(sql).records();
  }
  void refuse_inserts(const std::string& table) const override {
    pg::Connection connection(locator());
    connection.exec(
        "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RAISE EXCEPTION 'refused'; END$$");
    connection.exec("CREATE TRIGGER refuse BEFORE INSERT ON " + table + " FOR EACH ROW EXECUTE FUNCTION refuse()");
  }
  const std::string& database() const { return database_; }

 private:
  std::string database_ = PostgresServer::instance().create_database();
};

inline std::unique_ptr<BackendStore> make_backend_store(const std::string& backend) {
  if (backend == "postgresql") return std::make_unique<PostgresBackendStore>();
  return std::make_unique<SqliteBackendStore>();
}

// For INSTANTIATE_TEST_SUITE_P: each test once per back-end, named after it.
inline const auto EVERY_BACKEND = ::testing::Values(std::string("sqlite"), std::string("postgresql"));
inline std::string backend_name(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

}  // namespace ft::test
