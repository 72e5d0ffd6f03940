#pragma once
#include <string>

namespace ft::cli {

// The bytes of an HTML file as given on the command line; "-" reads standard input. A file that
// cannot be opened is refused with ft::InvalidArgument.
std::string read_html_input(const std::string& path);

}  // namespace ft::cli
