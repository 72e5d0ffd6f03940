#pragma once
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace ft {

// A file written under a temporary name in its final folder and renamed into place only when it
// is complete, so a write that fails never touches a file already under that name and leaves no
// temporary file behind. Failures raise FileError with the final name and the system's reason.
class OutputFile {
 public:
  explicit OutputFile(std::filesystem::path path);
  // Removes the temporary file unless it was committed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void write(std::string_view bytes);
  // For a writer that opens files by name: it writes here instead of through write().
  const std::filesystem::path& temporary_path() const { return temporary_path_; }
  // Flushes, closes and renames the file into place.
  void commit();
  [[noreturn]] void fail(const std::string& reason);

 private:
  void discard() noexcept;

  std::filesystem::path path_;
  std::filesystem::path temporary_path_;
  std::FILE* file_ = nullptr;
  bool committed_ = false;
};

// The message of a failure to write `path`: "Cannot write <path>: <reason>".
std::string write_failure(const std::filesystem::path& path, std::string_view reason);

}  // namespace ft
