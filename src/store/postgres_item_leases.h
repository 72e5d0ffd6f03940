#pragma once
// Item leases on a shared PostgreSQL store. A claim is one short transaction: the candidate item
// is locked with FOR UPDATE SKIP LOCKED, so workers claiming at once pass over each other's items
// instead of queueing, and its host's turn is taken by an upsert that only succeeds while the host
// is free. Times are the server's, so machines whose clocks differ still agree on every lease.
#include <memory>

#include "store/item_leases.h"
#include "store/pg_connection_pool.h"

namespace ft {

class PostgresItemLeases : public ItemLeases {
 public:
  explicit PostgresItemLeases(std::shared_ptr<pg::ConnectionPool> pool);

  void queue_run(std::int64_t run_id, const std::vector<std::string>& item_hosts) const override;
  std::optional<ItemClaim> claim(const std::string& worker, std::span<const RunKind> kinds,
                                 std::chrono::seconds lease) const override;
  bool renew(const ItemClaim& claim, const std::string& worker, std::chrono::seconds lease) const override;
  void release(const ItemClaim& claim, const std::string& worker, std::chrono::milliseconds host_pause) const override;
  void give_back(const ItemClaim& claim, const std::string& worker) const override;
  QueueLoad load(std::span<const RunKind> kinds) const override;
  std::int64_t in_flight(std::int64_t run_id) const override;

 private:
  std::shared_ptr<pg::ConnectionPool> pool_;
};

}  // namespace ft
