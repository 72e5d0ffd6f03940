#include "cli/input_file.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "core/errors.h"

namespace ft::cli {

std::string read_input_file(const std::string& path, std::string_view kind) {
  const std::string named = "the " + std::string(kind) + " \"" + path + "\"";
  // A folder opens like a file and reads as empty, which would pass for a file without content.
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) throw InvalidArgument("Cannot read " + named + ": it is a folder.");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InvalidArgument("Cannot read " + named + ".");
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string read_html_input(const std::string& path) {
  if (path == "-") return std::string(std::istreambuf_iterator<char>(std::cin), {});
  return read_input_file(path, "HTML file");
}

}  // namespace ft::cli
