#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace ft {

// The most characters an Excel cell holds, counted in UTF-16 units as Excel counts them.
inline constexpr std::size_t XLSX_CELL_LIMIT = 32767;

struct XlsxCellText {
  std::string text;
  bool cut = false;
};

// Stored text as a workbook cell can carry it: ill-formed UTF-8 and the characters XML 1.0
// forbids become U+FFFD, literal text of Excel's escape form _xHHHH_ is escaped itself (as
// _x005F_xHHHH_) so that it reads back unchanged, and text beyond the cell limit is cut at a
// character boundary.
XlsxCellText xlsx_cell_text(std::string_view text);

}  // namespace ft
