// Directory rows from a card script's payload of the input's making. The first byte chooses the
// page's address and how many rows are asked for; the rest is the payload as JSON text, read as
// the DevTools connection reads it. Nothing throws, at most the rows asked for come out, each
// with a name, every field valid UTF-8, names and categories cut to their length, and no two rows
// for one business.
#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "browser/devtools_message.h"
#include "core/records.h"
#include "core/utf8.h"
#include "directory/candidate_normalization.h"
#include "fuzz_check.h"

namespace {

constexpr std::array<std::string_view, 4> PAGES{"https://www.goodfirms.co/directory/seo",
                                                "https://clutch.co/agencies?page=2", "http://127.0.0.1:8080/list",
                                                "not a page"};
constexpr std::size_t MAX_FIELD_CHARACTERS = 250;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view page = PAGES[data[0] % PAGES.size()];
  const std::size_t max_results = data[0] >> 2;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const nlohmann::json payload = ft::browser::read_devtools_message(std::string(text)).value;
  if (payload.is_discarded()) return 0;

  const auto rows = ft::normalize_directory_candidates(payload, page, max_results, "");
  FT_FUZZ_CHECK(rows.size() <= max_results, "no more rows than asked for");
  std::set<std::string> identities;
  for (const auto& row : rows) {
    FT_FUZZ_CHECK(!row.name.empty(), "every row names a business");
    FT_FUZZ_CHECK(ft::character_count(row.name) <= MAX_FIELD_CHARACTERS, "a name is cut to its length");
    FT_FUZZ_CHECK(ft::character_count(row.category) <= MAX_FIELD_CHARACTERS, "a category is cut to its length");
    FT_FUZZ_CHECK(identities.insert(row.source_id).second, "no two rows for one business");
    for (const auto& member : ft::RecordFields<ft::DirectoryRow>::LIST) {
      FT_FUZZ_CHECK(ft::is_valid_utf8(row.*member.member), "every field is valid UTF-8");
    }
  }
  return 0;
}
