#pragma once
#include <string_view>

namespace ft {

// Whether a spreadsheet program would take this text for a formula when it starts a field or a
// pasted cell. Names and pages are third-party text, so such a text is given a leading apostrophe,
// which keeps it text.
bool reads_as_formula(std::string_view text);

}  // namespace ft
