#pragma once
#include <array>

namespace ft {

// The tables of item leases beside the queue tables, in SQLite's dialect: the host of each queued
// item and the per-host turns of the workers. Each is created when missing.
extern const std::array<const char*, 4> CREATE_ITEM_LEASE_STATEMENTS;

}  // namespace ft
