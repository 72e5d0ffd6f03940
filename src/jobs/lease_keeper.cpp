#include "jobs/lease_keeper.h"

#include <exception>

namespace ft {

LeaseKeeper::LeaseKeeper(const ItemLeases& leases, const ItemClaim& claim, std::string worker,
                         std::chrono::seconds lease)
    : worker_(std::move(worker)),
      renewer_([this, &leases, claim, lease] { renew_until_stopped(leases, claim, lease); }) {}

LeaseKeeper::~LeaseKeeper() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  stopping_.notify_all();
}

void LeaseKeeper::renew_until_stopped(const ItemLeases& leases, const ItemClaim& claim, std::chrono::seconds lease) {
  const auto every = std::max<std::chrono::milliseconds>(lease / 3, std::chrono::milliseconds(100));
  std::unique_lock lock(mutex_);
  while (!stopping_.wait_for(lock, every, [this] { return stopped_; })) {
    lock.unlock();
    try {
      // An item another worker took after this lease ran out is finished by whichever ends first;
      // the store keeps one result either way.
      if (!leases.renew(claim, worker_, lease)) return;
    } catch (const std::exception&) {
      // The store could not be reached this time; the next renewal may reach it.
    }
    lock.lock();
  }
}

}  // namespace ft
