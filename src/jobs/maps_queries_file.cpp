#include "jobs/maps_queries_file.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "core/ascii.h"
#include "core/errors.h"
#include "core/utf8.h"
#include "files/csv_reader.h"
#include "files/file_bytes.h"
#include "files/file_error.h"
#include "files/text_lines.h"
#include "maps/maps_search_url.h"

namespace ft {

namespace {

// Far beyond any list of searches one run can work through; a larger file is not a queries file.
constexpr std::uintmax_t MOST_FILE_BYTES = std::uintmax_t{16} << 20;

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
constexpr std::string_view ONE_SEARCH_PER_LINE =
    "Write one search per line: the keyword, a tab or a comma, then the location.";

bool is_control_character(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The text trimmed, each run of control characters a space: a NUL or a line break never reaches
// a search. The text is valid UTF-8 here.
std::string search_text(std::string_view text) {
  std::string cleaned;
  cleaned.reserve(text.size());
  bool after_control = false;
  for (std::size_t offset = 0; offset < text.size();) {
    const std::size_t start = offset;
    const bool control = is_control_character(next_code_point(text, offset));
    if (!control) cleaned.append(text.substr(start, offset - start));
    if (control && !after_control) cleaned += ' ';
    after_control = control;
  }
  return trim_search_text(cleaned);
}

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
    MapsQuery query{search_text(keyword), search_text(location)};
    const bool first = !seen_a_line_;
    seen_a_line_ = true;
    if (first && ascii_lower(query.keyword) == "keyword" && ascii_lower(query.location) == "location") return;
    if (query.keyword.empty()) refuse(line, "has no keyword");
    if (query.location.empty()) refuse(line, "has no location");
    const std::size_t length = character_count(maps_search_query(query.keyword, query.location));
    if (length > MAX_SEARCH_CHARACTERS) {
      refuse(line, "holds a search of " + std::to_string(length) + " characters",
             "A search can be at most " + std::to_string(MAX_SEARCH_CHARACTERS) + " characters long.");
    }
    queries_.push_back(std::move(query));
  }

  void add_without_location(std::size_t line, std::string_view keyword) {
    seen_a_line_ = true;
    refuse(line, search_text(keyword).empty() ? "has no keyword" : "has no location");
  }

  [[noreturn]] void refuse(std::size_t line, const std::string& what,
                           std::string_view advice = ONE_SEARCH_PER_LINE) const {
    throw InvalidArgument("Line " + std::to_string(line) + " of " + file_ + " " + what + ". " + std::string(advice));
  }

  std::string line_name(std::size_t line) const { return "Line " + std::to_string(line) + " of " + file_; }

  std::vector<MapsQuery> take() { return std::move(queries_); }

 private:
  std::string file_;
  bool seen_a_line_ = false;
  std::vector<MapsQuery> queries_;
};

// Left out, the bytes of another encoding would change the searches without a word.
void refuse_unless_utf8(std::string_view bytes, const std::filesystem::path& path) {
  if (bytes.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK) bytes.remove_prefix(BYTE_ORDER_MARK.size());
  const std::size_t invalid = first_invalid_utf8(bytes);
  if (invalid == bytes.size()) return;
  const auto line = std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(invalid), '\n') + 1;
  throw InvalidArgument(
      read_failure(path, "it is not UTF-8 text (line " + std::to_string(line) + "); save it as UTF-8 and try again"));
}

std::vector<MapsQuery> text_queries(const std::string& bytes, const std::filesystem::path& path, QueryList list) {
  refuse_unless_utf8(bytes, path);
  const std::vector<std::string> lines = text_lines(bytes);
  for (std::size_t index = 0; index < lines.size(); ++index) {
    if (search_text(lines[index]).empty()) continue;
    if (const auto halves = split_line(lines[index])) {
      list.add(index + 1, halves->first, halves->second);
    } else {
      list.add_without_location(index + 1, lines[index]);
    }
  }
  return list.take();
}

std::vector<MapsQuery> csv_queries(const std::string& bytes, const std::filesystem::path& path, QueryList list,
                                   const QueriesFileWarning& warn) {
  const auto take = [&](std::size_t line, std::vector<std::string>& fields) {
    // Most often a quote left open, which swallows the lines after it into one value.
    const bool line_break_inside = std::any_of(fields.begin(), fields.end(), [](const std::string& field) {
      return field.find_first_of("\r\n") != std::string::npos;
    });
    if (line_break_inside && warn) {
      warn(list.line_name(line) +
           " holds a line break inside quotes, read as a space; check that no closing quote "
           "is missing.");
    }
    if (fields.size() > 2)
      list.refuse(line, "has more than a keyword and a location (quote a value that holds a comma)");
    if (fields.size() == 2) return list.add(line, fields[0], fields[1]);
    // A tab-separated line in a file named .csv.
    const std::size_t tab = fields[0].find('\t');
    if (tab == std::string::npos) return list.add_without_location(line, fields[0]);
    list.add(line, std::string_view(fields[0]).substr(0, tab), std::string_view(fields[0]).substr(tab + 1));
  };
  try {
    for_each_csv_record(bytes, path, take);
  } catch (const FileError& unreadable) {
    // Text that is not UTF-8 or a quote never closed: the file is refused, as bad input is.
    throw InvalidArgument(unreadable.what());
  }
  return list.take();
}

}  // namespace

std::vector<MapsQuery> read_maps_queries_file(const std::filesystem::path& path, const QueriesFileWarning& warn) {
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
  if (extension == ".csv") return csv_queries(bytes, path, QueryList(path), warn);
  return text_queries(bytes, path, QueryList(path));
}

}  // namespace ft
