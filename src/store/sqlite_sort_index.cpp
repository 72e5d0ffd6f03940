#include "store/sqlite_sort_index.h"

#include <algorithm>
#include <string>

#include "core/ascii.h"
#include "store/cell_match.h"
#include "store/sqlite_result_tables.h"

namespace ft {

namespace {

using sqlite::Connection;
using sqlite::Statement;

std::string index_name(StoredTable table, std::string_view field) {
  return std::string(stored_table_name(table)) + "_sort_" + std::string(field);
}

bool has_index(Connection& connection, const std::string& name) {
  Statement exists = connection.prepare("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?");
  exists.bind(1, name);
  return exists.step();
}

struct NumberCell {
  double value;
  std::int64_t id;
};

}  // namespace

void build_sort_indexes(Connection& connection, std::stop_token stop) {
  for (const StoredTable table : STORED_TABLES) {
    for (const auto field : shown_fields(table)) {
      if (stop.stop_requested()) return;
      const std::string name = index_name(table, field);
      if (has_index(connection, name)) continue;
      connection.execute(("CREATE INDEX IF NOT EXISTS " + name + " ON " + stored_table_name(table) + " (" +
                          std::string(field) + " COLLATE NOCASE)")
                             .c_str());
    }
  }
}

// The index orders texts as the sort does (A-Z read as a-z, then by code point, which is the
// order of UTF-8 bytes) and keeps equal texts in id order. The sort puts numbers first by value,
// reads a missing value as empty text, and keeps equal cells in id order in both directions:
// the walk does that on top.
std::optional<std::vector<std::int64_t>> ids_sorted_by_index(Connection& connection, const RowView& view,
                                                             const std::vector<std::int64_t>* only) {
  if ((!view.filter.empty() && !only) || view.sort_column < 0 || std::size_t(view.sort_column) >= view.columns.size()) {
    return std::nullopt;
  }
  const std::string& field = view.columns[std::size_t(view.sort_column)];
  const auto fields = shown_fields(view.table);
  if (std::find(fields.begin(), fields.end(), field) == fields.end()) return std::nullopt;
  const std::string index = index_name(view.table, field);
  if (!has_index(connection, index)) return std::nullopt;

  Statement walk = connection.prepare("SELECT id, " + field + " FROM " + stored_table_name(view.table) +
                                      " INDEXED BY " + index + " ORDER BY " + field + " COLLATE NOCASE, id");
  std::vector<NumberCell> numbers;
  std::vector<std::int64_t> texts;
  std::vector<std::size_t> group_starts;  // where each run of equal texts begins
  std::string previous;
  std::string lowered;
  while (walk.step()) {
    const std::int64_t id = walk.column_int64(0);
    if (id <= view.after_id || (only && !std::binary_search(only->begin(), only->end(), id))) continue;
    const std::string_view cell = walk.column_text(1);
    if (const auto number = sort_number(cell)) {
      numbers.push_back({*number, id});
      continue;
    }
    lowered.assign(cell);
    for (char& c : lowered) c = ascii_lower(c);
    if (group_starts.empty() || lowered != previous) {
      // A value stored as bytes sorts after every text in the index, whatever its bytes.
      if (!group_starts.empty() && lowered < previous) return std::nullopt;
      group_starts.push_back(texts.size());
      previous.swap(lowered);
    }
    texts.push_back(id);
  }
  // A missing value and an empty text are one run, apart in the index.
  group_starts.push_back(texts.size());
  for (std::size_t group = 0; group + 1 < group_starts.size(); ++group) {
    std::sort(texts.begin() + std::ptrdiff_t(group_starts[group]),
              texts.begin() + std::ptrdiff_t(group_starts[group + 1]));
  }
  std::sort(numbers.begin(), numbers.end(), [&](const NumberCell& a, const NumberCell& b) {
    if (a.value != b.value) return view.descending ? a.value > b.value : a.value < b.value;
    return a.id < b.id;
  });
  std::vector<std::int64_t> ids;
  ids.reserve(numbers.size() + texts.size());
  const auto add_numbers = [&] {
    for (const auto& number : numbers) ids.push_back(number.id);
  };
  if (!view.descending) {
    add_numbers();
    ids.insert(ids.end(), texts.begin(), texts.end());
    return ids;
  }
  for (std::size_t group = group_starts.size() - 1; group > 0; --group) {
    ids.insert(ids.end(), texts.begin() + std::ptrdiff_t(group_starts[group - 1]),
               texts.begin() + std::ptrdiff_t(group_starts[group]));
  }
  add_numbers();
  return ids;
}

}  // namespace ft
