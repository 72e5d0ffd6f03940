#pragma once
// Gumbo scans its stack of open elements, and the attributes of the tag it is reading, once per
// token: a page nested a hundred thousand deep, or one tag with a hundred thousand attributes,
// costs the square of its size. This pass rewrites the markup in one linear walk, reading only
// tags, so that neither grows past what a browser keeps.
#include <cstddef>
#include <string>
#include <string_view>

namespace ft {

// Chromium stops nesting elements at this depth.
inline constexpr std::size_t MAX_ELEMENT_DEPTH = 512;

inline constexpr std::size_t MAX_ATTRIBUTES_PER_ELEMENT = 256;

// The markup with every element opened beyond MAX_ELEMENT_DEPTH closed at once (its attributes
// kept, its content following it as siblings, its own end tag dropped), and every tag cut to its
// first MAX_ATTRIBUTES_PER_ELEMENT attributes. Markup within both bounds comes back unchanged.
std::string bound_html_markup(std::string_view html);

}  // namespace ft
