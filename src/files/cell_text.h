#pragma once
#include <string>

namespace ft {

// A number cell as text: whole numbers without a decimal part ("42"), others in the shortest
// form that reads back to the same number ("3.25", "1e+20").
std::string number_text(double value);

// A date cell (a serial day number of the workbook's date system) as text: "2024-01-15", or
// "2024-01-15 10:30:00" when it has a time of day; "10:30:00" for a time alone.
std::string date_text(double serial, bool date1904, bool time_only);

}  // namespace ft
