#pragma once
// The robots.txt matcher: group choice by agent substring, pooled equal groups, longest match,
// allow wins ties, "*" and a final "$" in patterns.
#include <string_view>

namespace ft {

// True when the rules in `content` allow `url` to `user_agent`. An address that cannot be split
// is not allowed.
bool _robots_can_fetch(std::string_view content, std::string_view url, std::string_view user_agent);

}  // namespace ft
