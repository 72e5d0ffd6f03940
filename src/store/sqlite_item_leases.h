#pragma once
// Item leases in the local SQLite store. The write transaction of a claim holds the file's write
// lock, so claims of every worker process on this machine are taken one after another.
#include <filesystem>

#include "store/item_leases.h"

namespace ft {

class SqliteItemLeases : public ItemLeases {
 public:
  // The file of a Database, which has ensured the tables.
  explicit SqliteItemLeases(std::filesystem::path db_path);

  void queue_run(std::int64_t run_id, const std::vector<std::string>& item_hosts) const override;
  std::optional<ItemClaim> claim(const std::string& worker, std::span<const RunKind> kinds,
                                 std::chrono::seconds lease) const override;
  bool renew(const ItemClaim& claim, const std::string& worker, std::chrono::seconds lease) const override;
  void release(const ItemClaim& claim, const std::string& worker, std::chrono::milliseconds host_pause) const override;
  void give_back(const ItemClaim& claim, const std::string& worker) const override;
  QueueLoad load(std::span<const RunKind> kinds) const override;
  std::int64_t in_flight(std::int64_t run_id) const override;

 private:
  std::filesystem::path db_path_;
};

}  // namespace ft
