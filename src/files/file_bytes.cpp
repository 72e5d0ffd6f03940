/*
 * Loads a whole file into memory in 64 KiB chunks and words the message that the FileError of a
 * failed open or read carries.
 */
#include "files/file_bytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "files/file_error.h"

namespace ft {

std::string read_failure(const std::filesystem::path& path, std::string_view reason) {
  return "Cannot read " + path.string() + ": " + std::string(reason);
}

std::string read_file_bytes(const std::filesystem::path& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) throw FileError(read_failure(path, std::strerror(errno)));
  std::string content;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) content.append(buffer, n);
  // fread returns 0 at the end of the file and on an error alike; without this test a partial read
  // would pass for the whole content.
  if (std::ferror(file.get())) throw FileError(read_failure(path, std::strerror(errno)));
  return content;
}

}  // namespace ft
