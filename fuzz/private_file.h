#pragma once
// A file of the fuzz input's making in a folder of this process alone, for readers that take a
// path; the folder goes when the process ends, the file whenever the input is done with it.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz_check.h"

namespace ft::fuzz {

class PrivateFolder {
 public:
  PrivateFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ferntrace-fuzz-XXXXXX").string();
    FT_FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr, "a private folder can be made");
    path_ = pattern;
  }
  ~PrivateFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The folder of this process's files; made at first use.
inline const PrivateFolder& private_folder() {
  static const PrivateFolder folder;
  return folder;
}

// Removes the file when the input is done with it, however the reading ended.
class FileRemoval {
 public:
  explicit FileRemoval(std::filesystem::path path) : path_(std::move(path)) {}
  ~FileRemoval() { std::remove(path_.c_str()); }
  FileRemoval(const FileRemoval&) = delete;
  FileRemoval& operator=(const FileRemoval&) = delete;

 private:
  std::filesystem::path path_;
};

// Writes `bytes` as the whole content of `path`.
inline void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  FT_FUZZ_CHECK(file != nullptr, "the private file can be written");
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  FT_FUZZ_CHECK(std::fclose(file) == 0 && written, "the private file is written whole");
}

}  // namespace ft::fuzz
