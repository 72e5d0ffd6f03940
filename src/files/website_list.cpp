#include "files/website_list.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "core/ascii.h"
#include "core/errors.h"
#include "core/text.h"
#include "core/unicode_text.h"
#include "core/url_normalization.h"
#include "core/utf8.h"
#include "files/csv_reader.h"
#include "files/file_bytes.h"
#include "files/list_limits.h"
#include "files/text_lines.h"
#include "files/workbook_reader.h"

namespace ft {

namespace {

constexpr std::array<std::string_view, 6> HEADER_WORDS{"url", "urls", "domain", "domains", "website", "websites"};

bool is_header_cell(const std::string& cleaned) {
  const std::string lower = ascii_lower(cleaned);
  return std::find(HEADER_WORDS.begin(), HEADER_WORDS.end(), lower) != HEADER_WORDS.end();
}

// The offsets where each code point starts and whether it is whitespace, for the piece's scans.
struct CodePoint {
  std::size_t start, end;
  bool space;
};

std::vector<CodePoint> code_points(std::string_view text) {
  std::vector<CodePoint> points;
  for (std::size_t offset = 0; offset < text.size();) {
    const std::size_t start = offset;
    const char32_t c = next_code_point(text, offset);
    points.push_back({start, offset, is_unicode_whitespace(c)});
  }
  return points;
}

bool has_whitespace(std::string_view text) {
  const auto points = code_points(text);
  return std::any_of(points.begin(), points.end(), [](const CodePoint& p) { return p.space; });
}

// The first "http://" or "https://" (any case) followed by at least one character that is not
// whitespace, up to the next whitespace; empty when there is none.
std::string_view embedded_address(std::string_view piece) {
  const std::string lower = ascii_lower(piece);
  for (std::size_t at = lower.find("http"); at != std::string::npos; at = lower.find("http", at + 1)) {
    std::size_t after_scheme = at + 4;
    if (after_scheme < lower.size() && lower[after_scheme] == 's') ++after_scheme;
    if (lower.compare(after_scheme, 3, "://") != 0) continue;
    const std::string_view rest = piece.substr(after_scheme + 3);
    const auto points = code_points(rest);
    const auto space = std::find_if(points.begin(), points.end(), [](const CodePoint& p) { return p.space; });
    const std::size_t length = space == points.end() ? rest.size() : space->start;
    if (length > 0) return piece.substr(at, after_scheme + 3 - at + length);
  }
  return {};
}

// Pieces of a cell between runs of line breaks, commas, semicolons and vertical bars; empty
// pieces at either end come out too and are passed over like any other empty piece.
std::vector<std::string_view> split_pieces(std::string_view value) {
  constexpr std::string_view SEPARATORS = "\r\n,;|";
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start != std::string_view::npos) {
    const std::size_t end = value.find_first_of(SEPARATORS, start);
    pieces.push_back(value.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    start = end == std::string_view::npos ? end : value.find_first_not_of(SEPARATORS, end);
  }
  return pieces;
}

// The values themselves, once none is longer than a cell can be: an address list has no use for
// longer ones, and picking addresses out of them would take many times their size.
std::vector<std::string> bounded(std::vector<std::string> values, const std::filesystem::path& path) {
  for (const std::string& value : values) check_value_length(value, path);
  return values;
}

std::string extension_of(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? "" : ascii_lower(std::string_view(name).substr(dot));
}

}  // namespace

std::vector<std::string> websites_from_values(const std::vector<std::string>& values) {
  std::vector<std::string> websites;
  std::unordered_set<std::string> taken;
  for (const std::string& value : values) {
    const std::string cleaned = clean_text(value);
    if (cleaned.empty() || is_header_cell(cleaned)) continue;
    for (std::string_view piece : split_pieces(value)) {
      piece = unicode_text::trim(piece);
      if (const auto address = embedded_address(piece); !address.empty()) piece = address;
      if (piece.find('@') != std::string_view::npos || has_whitespace(piece)) continue;
      std::string website = normalize_url(piece);
      if (website.empty()) continue;
      if (taken.insert(website).second) websites.push_back(std::move(website));
    }
  }
  return websites;
}

std::vector<std::string> read_website_file(const std::filesystem::path& path) {
  std::error_code error;
  if (path.empty() || !std::filesystem::is_regular_file(path, error)) {
    throw InvalidArgument("Select an existing website list file.");
  }
  const std::string extension = extension_of(path);
  if (extension == ".txt") return websites_from_values(bounded(text_lines(read_file_bytes(path)), path));
  if (extension == ".csv") return websites_from_values(bounded(csv_values(read_file_bytes(path), path), path));
  if (extension == ".xlsx" || extension == ".xls") return websites_from_values(bounded(workbook_values(path), path));
  throw InvalidArgument("Supported file types are TXT, CSV, XLSX, and XLS.");
}

}  // namespace ft
