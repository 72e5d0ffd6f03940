#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "database_failure.h"
#include "store/pg_connection.h"
#include "store/pg_connection_pool.h"
#include "support/postgres_server.h"

namespace ft {
namespace {

using test::failure_of;
using ::testing::HasSubstr;
using ::testing::Not;

test::PostgresServer& server() { return test::PostgresServer::instance(); }

TEST(PgConnection, BindsTextNullAndNumbersAndReadsThemBackTyped) {
  pg::Connection connection(server().fresh_database_url());
  connection.exec("CREATE TABLE t (id BIGSERIAL PRIMARY KEY, name TEXT, note TEXT, count INTEGER)");
  // Text PostgreSQL cannot hold arrives repaired: a broken byte as U+FFFD, a NUL left out.
  connection.exec("INSERT INTO t (name, note, count) VALUES ($1, $2, $3)",
                  {std::string("caf\xC3\xA9 \xFF; DROP TABLE t\0x", 23), std::nullopt, std::int64_t{7}});
  const pg::Result result = connection.exec("SELECT * FROM t WHERE count = $1", {std::int64_t{7}});
  ASSERT_EQ(result.rows(), 1);
  const Record row = result.records().at(0);
  EXPECT_EQ(*row.find("id"), Value(std::int64_t{1}));
  EXPECT_EQ(*row.find("name"), Value(std::string("caf\xC3\xA9 \xEF\xBF\xBD; DROP TABLE tx")));
  EXPECT_EQ(*row.find("note"), Value(std::monostate{}));
  EXPECT_EQ(*row.find("count"), Value(std::int64_t{7}));
  EXPECT_EQ(connection.exec("UPDATE t SET note = 'n'").affected_rows(), 1);
}

TEST(PgConnection, ATransactionNotCommittedLeavesNothing) {
  pg::Connection connection(server().fresh_database_url());
  connection.exec("CREATE TABLE t (v TEXT)");
  {
    pg::Transaction transaction(connection);
    connection.exec("INSERT INTO t VALUES ('gone')");
  }
  {
    pg::Transaction transaction(connection);
    connection.exec("INSERT INTO t VALUES ('kept')");
    transaction.commit();
  }
  const auto rows = connection.exec("SELECT v FROM t");
  ASSERT_EQ(rows.rows(), 1);
  EXPECT_EQ(rows.text(0, 0), "kept");
  EXPECT_FALSE(connection.in_transaction());
}

TEST(PgConnection, AFailedStatementCarriesItsSqlstateAndNamesTheDatabase) {
  const std::string database = server().create_database();
  pg::Connection connection(server().url(database));
  connection.exec("CREATE TABLE t (v TEXT UNIQUE)");
  connection.exec("INSERT INTO t VALUES ('a')");
  const auto error = failure_of([&] { connection.exec("INSERT INTO t VALUES ($1)", {"a"}); });
  EXPECT_EQ(error.sqlstate(), "23505");
  EXPECT_EQ(error.sqlite_code(), 0);
  EXPECT_THAT(error.what(), HasSubstr(database));
  EXPECT_THAT(error.what(), HasSubstr("127.0.0.1"));
  // The connection stays usable after a failed statement outside a transaction.
  EXPECT_EQ(connection.exec("SELECT count(*) FROM t").int64(0, 0), 1);
}

TEST(PgConnection, RefusedAndUnreachableServersAreNamedWithoutThePassword) {
  const std::string database = server().create_database();
  const std::string secret = "Sw0rdfish-Secret";
  struct Case {
    std::string name, url, host;
  };
  const Case cases[] = {
      {"wrong password", server().url(database, test::PostgresServer::USER, secret), "127.0.0.1"},
      {"unknown user", server().url(database, "nobody_here", secret), "127.0.0.1"},
      // Port 1 on loopback: nothing listens there.
      {"unreachable", "postgresql://someone:" + secret + "@127.0.0.1:1/" + database, "127.0.0.1"},
      {"password in key=value form", "host=127.0.0.1 port=1 dbname=" + database + " password=" + secret, "127.0.0.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto error = failure_of([&] { pg::Connection connection(c.url); });
    EXPECT_EQ(error.sqlstate(), pg::SQLSTATE_CANNOT_CONNECT);
    EXPECT_THAT(error.what(), HasSubstr(c.host));
    EXPECT_THAT(error.what(), HasSubstr(database));
    EXPECT_THAT(error.what(), Not(HasSubstr(secret)));
  }
}

TEST(PgConnection, AnAddressIsShownWithoutItsPassword) {
  const std::string url = "postgresql://ana:Pa55word@db.example:6543/leads?sslmode=require";
  EXPECT_EQ(pg::address_without_password(url), "postgresql://ana@db.example:6543/leads");
  EXPECT_EQ(pg::describe_server(url), "database \"leads\" on host db.example port 6543 as user \"ana\"");
  // An address libpq cannot read is not echoed, since it may hold the password.
  EXPECT_THAT(pg::describe_server("postgresql://ana:%zzPa55@db.example/leads"), Not(HasSubstr("Pa55")));
}

TEST(PgConnectionPool, ADroppedConnectionFailsItsOperationAndTheNextOneReconnects) {
  const std::string database = server().create_database();
  pg::ConnectionPool pool(server().url(database));
  int backend = 0;
  {
    auto connection = pool.acquire();
    backend = static_cast<int>(connection->exec("SELECT pg_backend_pid()").int64(0, 0));
  }
  pg::Connection admin(server().admin_conninfo(database));
  admin.exec("SELECT pg_terminate_backend($1)", {std::int64_t{backend}});
  {
    auto connection = pool.acquire();
    const auto error = failure_of([&] { connection->exec("SELECT 1"); });
    EXPECT_EQ(error.sqlstate(), pg::SQLSTATE_CONNECTION_LOST);
    EXPECT_THAT(error.what(), HasSubstr(database));
  }
  auto connection = pool.acquire();
  EXPECT_NE(connection->exec("SELECT pg_backend_pid()").int64(0, 0), backend);
}

}  // namespace
}  // namespace ft
