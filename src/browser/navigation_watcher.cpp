/*
 * Records page events from one thread as state that another thread can wait on, all under one
 * mutex. begin() clears what the last navigation left, and wait_until_loaded() tests the recorded
 * state before sleeping, so an event that arrived before the wait still counts. A close reason is
 * not cleared by begin(), so later waits fail too.
 */
#include "browser/navigation_watcher.h"

#include "browser/browser_error.h"

namespace ft::browser {

void NavigationWatcher::handle_event(const std::string& method, const nlohmann::json& params) {
  std::lock_guard lock(mutex_);
  if (method == "Page.lifecycleEvent" && params.value("name", std::string()) == "DOMContentLoaded") {
    loaded_loaders_.insert(params.value("loaderId", std::string()));
  } else if (method == "Page.navigatedWithinDocument") {
    navigated_within_document_ = true;
  } else {
    return;
  }
  changed_.notify_all();
}

void NavigationWatcher::handle_closed(const std::string& reason) {
  std::lock_guard lock(mutex_);
  closed_reason_ = reason;
  changed_.notify_all();
}

std::optional<std::string> NavigationWatcher::closed_reason() const {
  std::lock_guard lock(mutex_);
  return closed_reason_;
}

void NavigationWatcher::begin() {
  std::lock_guard lock(mutex_);
  loaded_loaders_.clear();
  navigated_within_document_ = false;
}

bool NavigationWatcher::wait_until_loaded(const std::string& loader_id,
                                          std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  const bool reached = changed_.wait_until(lock, deadline, [&] {
    if (closed_reason_) return true;
    return loader_id.empty() ? navigated_within_document_ : loaded_loaders_.contains(loader_id);
  });
  // A close outranks a load: this throws even when the awaited loader is already recorded.
  if (closed_reason_) throw BrowserError("Navigation failed: " + *closed_reason_);
  return reached;
}

}  // namespace ft::browser
