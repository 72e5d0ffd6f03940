#pragma once
// JSON texts nested to a chosen depth, for pages that publish deep structured data.
#include <cstddef>
#include <string>

namespace ft::test {

// `innermost` inside `depth` objects, each holding the next as its "@graph".
inline std::string nested_graph(int depth, const std::string& innermost) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "{\"@graph\":";
  text += innermost;
  text.append(static_cast<std::size_t>(depth), '}');
  return text;
}

// `innermost` inside `depth` lists.
inline std::string nested_list(int depth, const std::string& innermost) {
  const auto levels = static_cast<std::size_t>(depth);
  return std::string(levels, '[') + innermost + std::string(levels, ']');
}

}  // namespace ft::test
