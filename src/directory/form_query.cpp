/*
 * Turns a form-encoded query into ordered key and value pairs and back, keeping repeated keys as
 * separate pairs.
 */
#include "directory/form_query.h"

#include <algorithm>

#include "core/percent_encoding.h"
#include "core/utf8.h"

namespace ft {
namespace {

std::string form_decode(std::string_view text) {
  // Repair has to follow decoding, since the escapes are what may produce broken bytes.
  return repair_utf8(percent_decode_bytes(text, PlusSign::space), Utf8Repair::replace_each_broken_character);
}

}  // namespace

QueryPairs parse_form_query(std::string_view query) {
  QueryPairs pairs;
  std::size_t start = 0;
  while (start <= query.size()) {
    const std::size_t end = std::min(query.find('&', start), query.size());
    const std::string_view piece = query.substr(start, end - start);
    start = end + 1;
    if (piece.empty()) continue;
    // Only the first "=" divides, so "a=b=c" gives "a" and "b=c". Splitting before decoding keeps
    // an escaped "&" or "=" inside its text.
    const std::size_t equals = piece.find('=');
    if (equals == std::string_view::npos) {
      pairs.emplace_back(form_decode(piece), "");
    } else {
      pairs.emplace_back(form_decode(piece.substr(0, equals)), form_decode(piece.substr(equals + 1)));
    }
  }
  return pairs;
}

std::string encode_form_query(const QueryPairs& pairs) {
  std::string query;
  for (const auto& [key, value] : pairs) {
    // Each pair writes at least "=", so an empty query means the first pair.
    if (!query.empty()) query += '&';
    append_form_encoded(query, key);
    query += '=';
    append_form_encoded(query, value);
  }
  return query;
}

}  // namespace ft
