#pragma once
// The lookups behind the duplicate rules, in the order they are tried. Each is written so that
// SQLite answers it from an index: the unique maps_url, or the indexes the store creates.

namespace ft::duplicate_queries {

inline constexpr const char* same_maps_url = "SELECT 1 FROM leads WHERE maps_url = ? LIMIT 1";
inline constexpr const char* same_website = "SELECT 1 FROM leads WHERE website = ? LIMIT 1";
inline constexpr const char* same_phone = "SELECT 1 FROM leads WHERE phone = ? LIMIT 1";
// lower() folds only A to Z; the left-hand sides must match the index's expressions exactly.
inline constexpr const char* same_name_and_address =
    "SELECT 1 FROM leads WHERE lower(name) = lower(?) AND lower(address) = lower(?) LIMIT 1";

}  // namespace ft::duplicate_queries
