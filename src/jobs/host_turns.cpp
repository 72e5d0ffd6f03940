/*
 * Keeps two list entries with the same host key from being in hand together. The constructor
 * queues the list indices per host and puts the head of each queue in the ready set; take()
 * removes the smallest ready index from both, and give_back() makes the host's next entry ready.
 * An index taken must be given back, or the later entries of its host wait for good.
 */
#include "jobs/host_turns.h"

#include <map>

#include "core/url_normalization.h"
#include "core/url_parts.h"

namespace ft {

std::string website_host(std::string_view website) {
  const std::string url = normalize_url(website);
  if (url.empty()) return {};
  try {
    const UrlParts parts = split_url(url);
    const AuthorityParts authority = split_authority(parts.authority);
    if (authority.host.empty()) return {};
    std::string port = authority.port;
    // Writing out the default port gives an https address with ":443" and one without it the same
    // key.
    if (port.empty()) port = parts.scheme == "https" ? "443" : "80";
    return authority.host + ":" + port;
  } catch (const UrlError&) {
    return {};
  }
}

HostTurns::HostTurns(const std::vector<std::string>& websites) {
  std::map<std::string, std::size_t> host_numbers;
  host_of_.reserve(websites.size());
  for (std::size_t index = 0; index < websites.size(); ++index) {
    const std::string host = website_host(websites[index]);
    // Text that names no host is never fetched, so it waits for no one.
    std::size_t number = waiting_.size();
    // A known host yields its earlier number; a new one gets waiting_.size(), which makes the next
    // line open a queue for it.
    if (!host.empty()) number = host_numbers.try_emplace(host, waiting_.size()).first->second;
    if (number == waiting_.size()) waiting_.emplace_back();
    waiting_[number].push_back(index);
    host_of_.push_back(number);
  }
  for (const auto& websites_of_host : waiting_) ready_.insert(websites_of_host.front());
}

std::optional<std::size_t> HostTurns::take() {
  if (ready_.empty()) return std::nullopt;
  const std::size_t index = *ready_.begin();
  ready_.erase(ready_.begin());
  waiting_[host_of_[index]].pop_front();
  ++taken_;
  return index;
}

void HostTurns::give_back(std::size_t index) {
  const auto& next_of_host = waiting_[host_of_[index]];
  if (!next_of_host.empty()) ready_.insert(next_of_host.front());
}

}  // namespace ft
