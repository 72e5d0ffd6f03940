#pragma once
// Politeness towards the sites of a list scanned in parallel: one request at a time per host.
// Each website's own pages already go one after another; this keeps two addresses of one host
// (two "websites" of the list) from being scanned at once, whatever the number of workers.
#include <cstddef>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ft {

// The host a website is fetched from: the host name or IP literal, lower-cased, ":" and the port
// (the scheme's own when none is written), as the scanner would reach it. Empty for text that is
// no website address.
std::string website_host(std::string_view website);

// Hands out the websites of a list in list order, skipping those whose host has a scan in hand,
// so that a free worker takes the next website of another host instead of waiting. Not
// thread-safe: the job calls it under its own lock.
class HostTurns {
 public:
  explicit HostTurns(const std::vector<std::string>& websites);

  // The list index of the first website not handed out yet whose host is free, now marked busy;
  // nothing when every website left waits for a busy host, or none is left.
  std::optional<std::size_t> take();
  // The scan of the website at `index` is over: its host is free for the next.
  void give_back(std::size_t index);

  bool all_taken() const { return taken_ == host_of_.size(); }
  // Hosts in the list; no more websites than this can ever be in hand at once.
  std::size_t host_count() const { return waiting_.size(); }

 private:
  std::vector<std::size_t> host_of_;              // per website, the number of its host
  std::vector<std::deque<std::size_t>> waiting_;  // per host, its websites not handed out, in list order
  std::set<std::size_t> ready_;                   // the first waiting website of every free host
  std::size_t taken_ = 0;
};

}  // namespace ft
