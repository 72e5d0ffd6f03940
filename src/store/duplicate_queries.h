#pragma once
// The lookups behind the duplicate rules, in the order they are tried. Each is written so that
// SQLite answers it from an index: the unique maps_url, or the indexes the store creates.

namespace ft::duplicate_queries {

inline constexpr const char* SAME_MAPS_URL = "SELECT 1 FROM leads WHERE maps_url = ? LIMIT 1";
inline constexpr const char* SAME_WEBSITE = "SELECT 1 FROM leads WHERE website = ? LIMIT 1";
inline constexpr const char* SAME_PHONE = "SELECT 1 FROM leads WHERE phone = ? LIMIT 1";
// lower() folds only A to Z; the left-hand sides must match the index's expressions exactly.
inline constexpr const char* SAME_NAME_AND_ADDRESS =
    "SELECT 1 FROM leads WHERE lower(name) = lower(?) AND lower(address) = lower(?) LIMIT 1";

}  // namespace ft::duplicate_queries
