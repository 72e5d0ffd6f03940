#pragma once
// How a result table's filter and sort read a cell, shared by every store that runs them: the
// window shows what the store selects, so both must agree on one meaning.
#include <optional>
#include <string>
#include <string_view>

namespace ft {

// A typed filter text, prepared once for many cells.
class CellFilter {
 public:
  explicit CellFilter(std::string_view typed);

  bool empty() const { return needle_.empty(); }
  // True when the cell contains the typed text, letters in either case. ASCII text is matched
  // byte for byte without the case of A-Z; other letters by Unicode simple case folding.
  bool matches(std::string_view cell) const;

 private:
  std::string needle_;  // lowered when ASCII, case-folded otherwise
  bool ascii_ = true;
};

// A cell that reads whole as a finite decimal number ("9", "4.5", "-3", "1e3") sorts by its value,
// so that "9" comes before "10"; "nan" and "inf" are names, not numbers.
std::optional<double> sort_number(std::string_view cell);

}  // namespace ft
