#pragma once
// The items of queued runs handed to workers, on one machine or many, under leases: a worker
// claims an item until a time, renews the lease while the item is in hand and finishes it through
// the RunQueue (result and done mark in one transaction). An item whose lease runs out goes back
// to the queue with that try counted, so a worker that dies on an item costs one of its tries.
// Politeness lives here too: one item at a time per website host across every worker, and a pause
// between a host's items, both decided in the claim's own transaction.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/run_queue.h"

namespace ft {

inline constexpr std::chrono::seconds DEFAULT_LEASE{120};

// How an item ends that lost its last try to workers that stopped answering.
inline constexpr std::string_view LOST_ITEM_OUTCOME = "worker_lost";
inline constexpr std::string_view LOST_ITEM_ERROR =
    "Its workers stopped answering on each of its tries (a lease ran out each time); it is not tried again.";

// The item of a queued run a worker holds.
struct ItemClaim {
  RunItem item;
  std::int64_t run_id = 0;
  std::string kind;      // run_kind_name of the run's kind
  std::string settings;  // the run's settings, as stored
  std::string host;      // the website host the item fetches from; empty for none
  // The pause the host's last item left before its next one; nothing when the host is new.
  std::optional<std::chrono::milliseconds> host_pause;
};

// Why no item could be claimed.
struct QueueLoad {
  std::int64_t pending = 0;    // items of queued runs of the kinds asked for, not yet finished
  std::int64_t in_flight = 0;  // of those, items some worker holds under a running lease
};

class ItemLeases {
 public:
  virtual ~ItemLeases() = default;

  // Hands a run written by RunQueue::create_run to the workers: its state becomes "queued" and
  // each item is known by its host (`item_hosts`, in item order; empty text for none).
  virtual void queue_run(std::int64_t run_id, const std::vector<std::string>& item_hosts) const = 0;

  // The first pending item of the oldest queued run of those kinds whose host is free and past
  // its pause, claimed for `worker` until now + `lease`, its host marked in hand by the same
  // worker. Items whose lease ran out are first given back, the lost try counted; one that so
  // used its last try fails. Nothing when no item can be taken now.
  virtual std::optional<ItemClaim> claim(const std::string& worker, std::span<const RunKind> kinds,
                                         std::chrono::seconds lease) const = 0;

  // Extends the lease to now + `lease`; false when the item is no longer this worker's (its lease
  // ran out and another took it, or it was finished).
  virtual bool renew(const ItemClaim& claim, const std::string& worker, std::chrono::seconds lease) const = 0;

  // The item was finished through the RunQueue: its host is free once `host_pause` has passed,
  // and its run, when no item of it is left pending, is marked finished.
  virtual void release(const ItemClaim& claim, const std::string& worker,
                       std::chrono::milliseconds host_pause) const = 0;

  // The item is given back untried (the worker stops): pending as before, its host free at once.
  virtual void give_back(const ItemClaim& claim, const std::string& worker) const = 0;

  virtual QueueLoad load(std::span<const RunKind> kinds) const = 0;
  // The run's items some worker holds under a running lease.
  virtual std::int64_t in_flight(std::int64_t run_id) const = 0;
};

}  // namespace ft
