#pragma once
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace ft {

// Bounds that keep a hostile website list from exhausting memory; lists within them read as usual.

// The most characters one cell of an Excel worksheet holds; no line or cell of a website list
// needs more.
inline constexpr std::size_t MAX_VALUE_CHARACTERS = 32'767;

// The most bytes max_value_characters can take as a file writes them: up to 4 bytes of UTF-8 each,
// or 7 for the "_x000D_" escapes of a workbook. Readers stop a value from growing beyond it.
inline constexpr std::size_t MAX_VALUE_BYTES = 7 * MAX_VALUE_CHARACTERS;

// The most one part of an XLSX workbook may unpack to. A worksheet of 1,048,576 rows (the most a
// worksheet has) with one address each takes about 100 MiB, its shared strings about 60 MiB.
inline constexpr std::size_t MAX_WORKBOOK_PART_BYTES = std::size_t{256} << 20;

// The most workbook.xml or a relationships part may unpack to. They only name the sheets and the
// other parts (a few KiB even for hundreds of sheets), and they are parsed whole, so they get a
// far smaller bound than the parts that are read as a stream.
inline constexpr std::size_t MAX_WORKBOOK_INDEX_PART_BYTES = std::size_t{4} << 20;

// The most text all the cells of a worksheet may hold together: cells that name one shared string
// each get their own copy, so a small workbook could otherwise repeat a long text millions of times.
inline constexpr std::size_t MAX_WORKSHEET_TEXT_BYTES = std::size_t{256} << 20;

// The deepest elements of a workbook part may nest. Rich-text runs nest in runs, but no
// spreadsheet program nests them more than a few levels; each level is held while it is open.
inline constexpr std::size_t MAX_MARKUP_DEPTH = 200'000;

// Raises InvalidArgument naming `path` when `value` holds more than max_value_characters.
void check_value_length(std::string_view value, const std::filesystem::path& path);

// Raises InvalidArgument naming `path`: its first worksheet holds more than max_worksheet_text_bytes.
[[noreturn]] void refuse_large_worksheet(const std::filesystem::path& path);

// Raises InvalidArgument naming `path`: the elements of its part `part` nest deeper than max_markup_depth.
[[noreturn]] void refuse_deep_markup(const std::filesystem::path& path, const std::string& part);

// Raises InvalidArgument naming `path`: one of its values holds more than max_value_characters.
[[noreturn]] void refuse_long_value(const std::filesystem::path& path);

}  // namespace ft
