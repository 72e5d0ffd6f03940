#pragma once
// Keeps a claimed item's lease running while its worker has it in hand: renewed at a third of the
// lease, so that two renewals may fail (a slow store, a dropped connection) before it runs out.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "store/item_leases.h"

namespace ft {

class LeaseKeeper {
 public:
  LeaseKeeper(const ItemLeases& leases, const ItemClaim& claim, std::string worker, std::chrono::seconds lease);
  // Stops renewing; the lease then runs to its end unless the item is released first.
  ~LeaseKeeper();
  LeaseKeeper(const LeaseKeeper&) = delete;
  LeaseKeeper& operator=(const LeaseKeeper&) = delete;

 private:
  void renew_until_stopped(const ItemLeases& leases, const ItemClaim& claim, std::chrono::seconds lease);

  std::string worker_;
  std::mutex mutex_;
  std::condition_variable stopping_;
  bool stopped_ = false;
  std::jthread renewer_;
};

}  // namespace ft
