#include "store/postgres_functions.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace ft {

namespace {

void append_utf8(std::string& text, UChar32 c) {
  char encoded[U8_MAX_LENGTH];
  std::int32_t size = 0;
  U8_APPEND_UNSAFE(encoded, size, c);
  text.append(encoded, static_cast<std::size_t>(size));
}

// translate() with every character that simple case folding changes, from ICU, the same tables
// the filter's C++ side reads. None of them is a quote, so the literals need no escaping.
std::string case_fold_sql() {
  std::string from, to;
  for (UChar32 c = 1; c <= 0x10FFFF; ++c) {
    if (U_IS_SURROGATE(c)) continue;
    const UChar32 folded = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    if (folded == c || c == '\'' || folded == '\'') continue;
    append_utf8(from, c);
    append_utf8(to, folded);
  }
  // ASCII text, most cells, takes the short table: no character outside ASCII folds into it.
  return std::string("CREATE OR REPLACE FUNCTION ") + POSTGRES_CASE_FOLD +
         "(cell text) RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $fold$SELECT CASE WHEN "
         "octet_length(cell) = length(cell) THEN " +
         POSTGRES_ASCII_LOWER + "(cell) ELSE translate(cell, '" + from + "', '" + to + "') END$fold$";
}

}  // namespace

const std::vector<std::string>& postgres_function_statements() {
  static const std::vector<std::string> statements{
      std::string("CREATE OR REPLACE FUNCTION ") + POSTGRES_ASCII_LOWER +
          "(text) RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS "
          "$$SELECT translate($1, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')$$",
      case_fold_sql(),
      // A decimal number as std::from_chars reads it, whole, finite; review counts in brackets with
      // their thousands grouped. An exponent beyond 999 or a cell over 1000 characters reads as
      // text, so that no cell can make the conversion fail.
      std::string("CREATE OR REPLACE FUNCTION ") + POSTGRES_SORT_NUMBER +
          R"sql((cell text) RETURNS double precision LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
  t text := cell;
  n numeric;
BEGIN
  IF length(t) > 2 AND left(t, 1) = '(' AND right(t, 1) = ')' THEN
    t := substr(t, 2, length(t) - 2);
    IF t ~ '^[0-9]{1,3}(,[0-9]{3})+$' THEN
      t := replace(t, ',', '');
    END IF;
  END IF;
  IF length(t) > 1000 OR t !~ '^-?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?0*[0-9]{1,3})?$' THEN
    RETURN NULL;
  END IF;
  n := t::numeric;
  IF n <> 0 AND abs(n) NOT BETWEEN 4.9406564584124654e-324 AND 1.7976931348623157e308 THEN
    RETURN NULL;
  END IF;
  RETURN n::double precision;
END
$$)sql",
  };
  return statements;
}

}  // namespace ft
