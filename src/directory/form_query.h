#pragma once
// HTML form encoding of a query: "&"-separated pairs, "+" for space, percent escapes.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ft {

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// Empty pieces are skipped; a piece without "=" keeps an empty value. Escapes that do not form
// valid UTF-8 decode to U+FFFD.
QueryPairs parse_form_query(std::string_view query);

// key=value pairs joined by "&"; a space becomes "+", every byte other than ASCII letters,
// digits and "_.-~" is percent-encoded.
std::string encode_form_query(const QueryPairs& pairs);

}  // namespace ft
