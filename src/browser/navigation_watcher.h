#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

namespace ft::browser {

// Follows one page's lifecycle events so that a navigation can wait for its document.
// Events arrive on the connection's reader thread, possibly before the navigate reply.
class NavigationWatcher {
 public:
  void handle_event(const std::string& method, const nlohmann::json& params);
  void handle_closed(const std::string& reason);

  // Why the page went away (crashed, closed, or its browser died); empty while it lives.
  std::optional<std::string> closed_reason() const;

  // Forgets what earlier navigations reached; call before starting a navigation.
  void begin();

  // Waits until the document of `loader_id` fired DOMContentLoaded, or, for an empty id,
  // until a same-document navigation happened. False when the deadline passed first;
  // throws BrowserError when the page went away meanwhile.
  bool wait_until_loaded(const std::string& loader_id, std::chrono::steady_clock::time_point deadline);

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::set<std::string> loaded_loaders_;
  bool navigated_within_document_ = false;
  std::optional<std::string> closed_reason_;
};

}  // namespace ft::browser
