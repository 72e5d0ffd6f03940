/*
 * Turns the bounds on a website list into refusals that throw InvalidArgument, with a text built
 * by read_failure so that it names the file. check_value_length measures a value itself and passes
 * one that is too long to refuse_long_value. The other refusals measure nothing: whoever calls
 * them has already found the bound exceeded.
 */
#include "files/list_limits.h"

#include <algorithm>
#include <string>

#include "core/errors.h"
#include "core/utf8.h"
#include "files/file_bytes.h"

namespace ft {

void check_value_length(std::string_view value, const std::filesystem::path& path) {
  // A character takes at least one byte, so a value of up to 32,767 bytes cannot hold too many and
  // needs no count.
  if (value.size() <= MAX_VALUE_CHARACTERS) return;
  // Every character has exactly one byte that is not a UTF-8 continuation byte.
  const auto characters = std::count_if(value.begin(), value.end(),
                                        [](char c) { return !is_utf8_continuation(static_cast<unsigned char>(c)); });
  // 20,000 characters of two bytes each fail the size test above with 40,000 bytes, but count as
  // 20,000 here and are accepted.
  if (static_cast<std::size_t>(characters) > MAX_VALUE_CHARACTERS) refuse_long_value(path);
}

void refuse_long_value(const std::filesystem::path& path) {
  throw InvalidArgument(read_failure(path, "a line or cell holds more than " + std::to_string(MAX_VALUE_CHARACTERS) +
                                               " characters, more than a spreadsheet cell can; check that this is "
                                               "a list of websites"));
}

// The shift by 20 turns the bound from bytes into MiB, so the message says 256.
void refuse_large_worksheet(const std::filesystem::path& path) {
  throw InvalidArgument(read_failure(path, "the cells of its first worksheet hold more than " +
                                               std::to_string(MAX_WORKSHEET_TEXT_BYTES >> 20) +
                                               " MiB of text, more than any list of websites needs; check that "
                                               "this is a list of websites"));
}

void refuse_deep_markup(const std::filesystem::path& path, const std::string& part) {
  throw InvalidArgument(read_failure(path, "the elements of its part " + part + " nest more than " +
                                               std::to_string(MAX_MARKUP_DEPTH) +
                                               " levels deep, more than any list of websites needs; check that "
                                               "this is a list of websites"));
}

}  // namespace ft
