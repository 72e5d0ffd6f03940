#pragma once
// The robots.txt matcher: group choice by agent substring, pooled equal groups, longest match,
// allow wins ties, "*" and a final "$" in patterns.
#include <string_view>

namespace ft {

// True when the rules in `content` allow `url` to `user_agent`. An address that cannot be split
// is not allowed.
bool _robots_can_fetch(std::string_view content, std::string_view url, std::string_view user_agent);

// The text up to its last line break: a file cut short at a size limit, without the line the cut
// broke off, which read as a rule could say something else than the owner wrote.
std::string_view without_unfinished_last_line(std::string_view content);

}  // namespace ft
