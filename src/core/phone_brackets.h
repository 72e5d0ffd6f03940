#pragma once
// Phone patterns begin a match at the first digit, so "(212) 555-0117" is found as
// "212) 555-0117": a value that would be stored with half a pair of brackets.
#include <string>
#include <string_view>

namespace ft {

// The match (a view into text) with its brackets balanced: a closing bracket without its opening
// one takes that bracket back when it stands just before the match; otherwise the lone closing
// bracket is dropped.
std::string with_balanced_brackets(std::string_view text, std::string_view match);

}  // namespace ft
