/*
 * Reads a whole HTML page into a string, byte for byte, from standard input for "-" and otherwise
 * from a file opened in binary mode.
 */
#include "cli/html_input.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "core/errors.h"

namespace ft::cli {

std::string read_html_input(const std::string& path) {
  if (path == "-") return std::string(std::istreambuf_iterator<char>(std::cin), {});
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InvalidArgument("Cannot read the HTML file \"" + path + "\".");
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace ft::cli
