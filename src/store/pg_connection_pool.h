#pragma once
// Connections to one PostgreSQL database, shared by the threads of one program. A connection is
// in one thread's hands at a time; one that the server dropped is closed rather than reused, so
// the next operation connects afresh.
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "store/pg_connection.h"

namespace ft::pg {

class ConnectionPool {
 public:
  class Lease;

  // Keeps up to `idle_limit` connections open between operations.
  explicit ConnectionPool(std::string conninfo, std::size_t idle_limit = 8);
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  // An idle connection, or a new one; throws DatabaseError when the server cannot be reached.
  Lease acquire();
  const std::string& conninfo() const { return conninfo_; }

 private:
  void give_back(std::unique_ptr<Connection> connection);

  std::string conninfo_;
  std::size_t idle_limit_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Connection>> idle_;
};

// A connection on loan; it returns to the pool when the lease ends, unless it has gone bad or
// was left inside a transaction.
class ConnectionPool::Lease {
 public:
  Lease(ConnectionPool& pool, std::unique_ptr<Connection> connection)
      : pool_(&pool), connection_(std::move(connection)) {}
  ~Lease();
  Lease(Lease&&) noexcept = default;
  Lease& operator=(Lease&&) = delete;
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;

  Connection& operator*() const { return *connection_; }
  Connection* operator->() const { return connection_.get(); }

 private:
  ConnectionPool* pool_;
  std::unique_ptr<Connection> connection_;
};

}  // namespace ft::pg
