#pragma once
// Decimal numbers as map addresses and area inputs write them: digits with an optional sign and
// decimal point, read and written the same way in every locale.
#include <optional>
#include <string>
#include <string_view>

namespace ft {

// The number a plain decimal writes ("-74.006", "13", "0.5"): an optional "-" or "+", at most
// five digits before the point and at most fifteen after it. Nothing for any other text,
// exponents, "inf" and "nan" included.
std::optional<double> parse_plain_decimal(std::string_view text);

// The value with exactly `decimals` decimals ("40.712800"); a value that rounds to zero is written
// without a sign.
std::string fixed_decimal(double value, int decimals);

// The value with at most six decimals, trailing zeros dropped ("40.7", "-74", "0.000001").
std::string short_decimal(double value);

}  // namespace ft
