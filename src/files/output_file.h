#pragma once
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace ft {

// A new file written under a temporary name in its final folder and published only when it is
// complete, under its name or, when that is taken, the first free one of "NAME_2.EXT",
// "NAME_3.EXT", ...; it never replaces a file, even one another process publishes at the same
// moment. A write that fails leaves no file behind. While it is written, the temporary file
// (".NAME.EXT.DIGITS.tmp") holds an exclusive flock, which tells a live one from a stale one.
// Failures raise FileError with the final name and the system's reason.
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
  // Flushes, closes and publishes the file; returns the name it was given.
  std::filesystem::path commit();
  [[noreturn]] void fail(const std::string& reason);

 private:
  void create_locked_temporary();
  void discard() noexcept;

  std::filesystem::path path_;
  std::filesystem::path temporary_path_;
  std::FILE* file_ = nullptr;
  int lock_descriptor_ = -1;  // the temporary file, open and locked until it is published or removed
  int tracking_slot_ = -1;
  bool committed_ = false;
};

// The message of a failure to write `path`: "Cannot write <path>: <reason>".
std::string write_failure(const std::filesystem::path& path, std::string_view reason);

}  // namespace ft
