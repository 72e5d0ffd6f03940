/*
 * Hashes each identifying value a lead carries, prefixed with the name of its rule, into a signed
 * 64-bit key. Empty values give no key, so a lead may yield none at all.
 */
#include "store/lead_lock_keys.h"

#include <algorithm>
#include <string_view>

#include "core/ascii.h"

namespace ft {

namespace {

// FNV-1a, 64 bits: fixed by its definition, unlike std::hash.
std::int64_t stable_hash(std::string_view rule, std::string_view value) {
  std::uint64_t hash = 14695981039346656037ull;
  const auto mix = [&](std::string_view text) {
    for (unsigned char c : text) {
      hash ^= c;
      hash *= 1099511628211ull;
    }
  };
  mix(rule);
  // The NUL marks where the rule ends, so "ab" + "c" and "a" + "bc" hash different bytes; the
  // explicit length 1 keeps it from reading as an empty string.
  mix(std::string_view("\0", 1));
  mix(value);
  return static_cast<std::int64_t>(hash);
}

}  // namespace

std::vector<std::int64_t> lead_lock_keys(const Lead& lead) {
  std::vector<std::int64_t> keys;
  if (!lead.maps_url.empty()) keys.push_back(stable_hash("maps_url", lead.maps_url));
  if (!lead.website.empty()) keys.push_back(stable_hash("website", lead.website));
  if (!lead.phone.empty()) keys.push_back(stable_hash("phone", lead.phone));
  if (!lead.name.empty() && !lead.address.empty()) {
    keys.push_back(stable_hash("name_address", ascii_lower(lead.name) + '\0' + ascii_lower(lead.address)));
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

}  // namespace ft
