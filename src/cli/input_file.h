#pragma once
#include <string>
#include <string_view>

namespace ft::cli {

// The bytes of a file named on the command line; `kind` names it in refusals ("HTML file"). A
// folder, or a file that cannot be opened, is refused with ft::InvalidArgument.
std::string read_input_file(const std::string& path, std::string_view kind);

// The same for an HTML file, where "-" reads standard input.
std::string read_html_input(const std::string& path);

}  // namespace ft::cli
