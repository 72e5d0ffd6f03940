#pragma once
// A few threads running the same work loop at once, for jobs whose items wait mostly on the
// network.
#include <functional>

namespace ft {

// Runs `work` on `count` threads (at least one), the calling thread being one of them, and
// returns once every copy has returned. `work` is handed a test that turns true when another
// copy has thrown, so it can stop taking new items; the first exception is rethrown here.
// With a count of 1 nothing but the calling thread runs.
void run_on_worker_threads(int count, const std::function<void(const std::function<bool()>& another_failed)>& work);

}  // namespace ft
