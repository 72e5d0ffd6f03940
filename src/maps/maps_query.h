#pragma once
#include <string>

namespace ft {

// One map search: what is sought and where.
struct MapsQuery {
  std::string keyword;
  std::string location;

  bool operator==(const MapsQuery&) const = default;
};

}  // namespace ft
