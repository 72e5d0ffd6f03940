#pragma once
#include <cstdio>
#include <filesystem>
#include <string_view>

namespace ft {

// A file opened for writing from scratch. Failures raise FileError with the file's name and the
// system's reason; a file that was not closed successfully is removed rather than left half written.
class OutputFile {
 public:
  explicit OutputFile(std::filesystem::path path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void write(std::string_view bytes);
  void close();

 private:
  [[noreturn]] void fail(int error_number);

  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
};

// The message of a failure to write `path`: "Cannot write <path>: <reason>".
std::string write_failure(const std::filesystem::path& path, std::string_view reason);

}  // namespace ft
