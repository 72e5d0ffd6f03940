#pragma once
#include <string_view>

namespace ft {

enum class NumberKind { number, date, time };

// Whether the number format `id`, with the format code `code` for a custom one, shows a date, a
// time of day, or a plain number.
NumberKind kind_of_format(unsigned id, std::string_view code);

}  // namespace ft
