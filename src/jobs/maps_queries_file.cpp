#include "jobs/maps_queries_file.h"

#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "core/ascii.h"
#include "core/errors.h"
#include "files/csv_reader.h"
#include "files/file_bytes.h"
#include "files/text_lines.h"
#include "maps/maps_search_url.h"

namespace ft {

namespace {

// Far beyond any list of searches one run can work through; a larger file is not a queries file.
constexpr std::uintmax_t MOST_FILE_BYTES = std::uintmax_t{16} << 20;

// Splits a line of text at its first tab, or at its first comma when it has no tab.
std::optional<std::pair<std::string_view, std::string_view>> split_line(std::string_view line) {
  std::size_t separator = line.find('\t');
  if (separator == std::string_view::npos) separator = line.find(',');
  if (separator == std::string_view::npos) return std::nullopt;
  return std::pair{line.substr(0, separator), line.substr(separator + 1)};
}

// Collects the queries in order, refusing a line that lacks either half and skipping the header.
class QueryList {
 public:
  explicit QueryList(const std::filesystem::path& path) : file_(path.filename().string()) {}

  void add(std::size_t line, std::string_view keyword, std::string_view location) {
    MapsQuery query{trim_search_text(keyword), trim_search_text(location)};
    const bool first = !seen_a_line_;
    seen_a_line_ = true;
    if (first && ascii_lower(query.keyword) == "keyword" && ascii_lower(query.location) == "location") return;
    if (query.keyword.empty()) refuse(line, "has no keyword");
    if (query.location.empty()) refuse(line, "has no location");
    queries_.push_back(std::move(query));
  }

  void add_without_location(std::size_t line, std::string_view keyword) {
    seen_a_line_ = true;
    refuse(line, trim_search_text(keyword).empty() ? "has no keyword" : "has no location");
  }

  [[noreturn]] void refuse(std::size_t line, const std::string& what) const {
    throw InvalidArgument("Line " + std::to_string(line) + " of " + file_ + " " + what +
                          ". Write one search per line: the keyword, a tab or a comma, then the location.");
  }

  std::vector<MapsQuery> take() { return std::move(queries_); }

 private:
  std::string file_;
  bool seen_a_line_ = false;
  std::vector<MapsQuery> queries_;
};

std::vector<MapsQuery> text_queries(const std::string& bytes, QueryList list) {
  const std::vector<std::string> lines = text_lines(bytes);
  for (std::size_t index = 0; index < lines.size(); ++index) {
    if (trim_search_text(lines[index]).empty()) continue;
    if (const auto halves = split_line(lines[index])) {
      list.add(index + 1, halves->first, halves->second);
    } else {
      list.add_without_location(index + 1, lines[index]);
    }
  }
  return list.take();
}

std::vector<MapsQuery> csv_queries(const std::string& bytes, const std::filesystem::path& path, QueryList list) {
  for_each_csv_record(bytes, path, [&](std::size_t line, std::vector<std::string>& fields) {
    if (fields.size() > 2)
      list.refuse(line, "has more than a keyword and a location (quote a value that holds a comma)");
    if (fields.size() == 2) return list.add(line, fields[0], fields[1]);
    // A tab-separated line in a file named .csv.
    const std::size_t tab = fields[0].find('\t');
    if (tab == std::string::npos) return list.add_without_location(line, fields[0]);
    list.add(line, std::string_view(fields[0]).substr(0, tab), std::string_view(fields[0]).substr(tab + 1));
  });
  return list.take();
}

}  // namespace

std::vector<MapsQuery> read_maps_queries_file(const std::filesystem::path& path) {
  std::error_code error;
  if (path.empty() || !std::filesystem::is_regular_file(path, error)) {
    throw InvalidArgument("Select an existing queries file.");
  }
  const std::string extension = ascii_lower(path.extension().string());
  if (extension != ".txt" && extension != ".csv")
    throw InvalidArgument("Supported queries file types are TXT and CSV.");
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (!error && size > MOST_FILE_BYTES) {
    throw InvalidArgument(path.filename().string() + " is larger than 16 MiB; split it into smaller queries files.");
  }
  const std::string bytes = read_file_bytes(path);
  if (extension == ".csv") return csv_queries(bytes, path, QueryList(path));
  return text_queries(bytes, QueryList(path));
}

}  // namespace ft
