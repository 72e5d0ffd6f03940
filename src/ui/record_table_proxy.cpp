#include "ui/record_table_proxy.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "core/ascii.h"
#include "ui/record_table_model.h"

namespace ft {

namespace {

// Ratings and review counts sort by value, so that "9" comes before "10". "nan" and "inf" are
// names, not numbers: a value that compares with nothing would break the sort.
std::optional<double> number_in(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// UTF-8 bytes compare in code point order; ASCII letters compare without their case.
bool text_less(std::string_view left, std::string_view right) {
  return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) {
    return static_cast<unsigned char>(ascii_lower(a)) < static_cast<unsigned char>(ascii_lower(b));
  });
}

bool contains_ignoring_ascii_case(std::string_view haystack, std::string_view lowered_needle) {
  return std::search(haystack.begin(), haystack.end(), lowered_needle.begin(), lowered_needle.end(),
                     [](char a, char b) { return ascii_lower(a) == b; }) != haystack.end();
}

}  // namespace

RecordTableProxy::RecordTableProxy(RecordTableModel* rows, QObject* parent)
    : QSortFilterProxyModel(parent), rows_(rows) {
  setSourceModel(rows);
}

void RecordTableProxy::set_filter_text(const QString& text) {
  if (text == filter_text_) return;
  filter_text_ = text;
  filter_is_ascii_ = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
  filter_utf8_ = filter_is_ascii_ ? text.toLower().toStdString() : text.toStdString();
  invalidateRowsFilter();
}

bool RecordTableProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const std::string_view left_text = rows_->cell(left.row(), left.column());
  const std::string_view right_text = rows_->cell(right.row(), right.column());
  const auto left_number = number_in(left_text);
  const auto right_number = number_in(right_text);
  // Numbers come before texts, so that every three cells are ordered consistently.
  if (left_number && right_number) return *left_number < *right_number;
  if (left_number || right_number) return bool(left_number);
  return text_less(left_text, right_text);
}

bool RecordTableProxy::filterAcceptsRow(int source_row, const QModelIndex& source_parent) const {
  if (filter_utf8_.empty() || source_parent.isValid()) return true;
  return row_contains(source_row);
}

bool RecordTableProxy::row_contains(int source_row) const {
  for (int column = 0; column < rows_->columnCount(); ++column) {
    const std::string_view cell = rows_->cell(source_row, column);
    // The byte search covers what is typed most; other letters need Qt's case folding.
    const bool found =
        filter_is_ascii_
            ? contains_ignoring_ascii_case(cell, filter_utf8_)
            : QString::fromUtf8(cell.data(), qsizetype(cell.size())).contains(filter_text_, Qt::CaseInsensitive);
    if (found) return true;
  }
  return false;
}

}  // namespace ft
