/*
 * Lends out connections and takes them back when a lease ends. The mutex guards the idle list and
 * is held neither while connecting nor during a rollback.
 */
#include "store/pg_connection_pool.h"

namespace ft::pg {

ConnectionPool::ConnectionPool(std::string conninfo, std::size_t idle_limit)
    : conninfo_(std::move(conninfo)), idle_limit_(idle_limit) {}

ConnectionPool::Lease ConnectionPool::acquire() {
  {
    std::lock_guard lock(mutex_);
    while (!idle_.empty()) {
      auto connection = std::move(idle_.back());
      idle_.pop_back();
      if (connection->usable()) return Lease(*this, std::move(connection));
    }
  }
  // Connecting takes a round trip or more: outside the lock, so other threads keep their pace.
  return Lease(*this, std::make_unique<Connection>(conninfo_));
}

void ConnectionPool::give_back(std::unique_ptr<Connection> connection) {
  connection->rollback();
  if (!connection->usable() || connection->in_transaction()) return;
  std::lock_guard lock(mutex_);
  // Beyond the limit the connection is closed as the parameter goes out of scope.
  if (idle_.size() < idle_limit_) idle_.push_back(std::move(connection));
}

ConnectionPool::Lease::~Lease() {
  // The lease points at the pool, which must outlive it; a moved-from lease gives nothing back.
  if (connection_) pool_->give_back(std::move(connection_));
}

}  // namespace ft::pg
