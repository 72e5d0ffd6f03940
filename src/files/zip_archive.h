#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "files/list_limits.h"

struct zip;

namespace ft {

// A zip archive opened for reading, such as an XLSX workbook. Failures raise FileError naming
// the file and libzip's reason.
class ZipArchive {
 public:
  explicit ZipArchive(const std::filesystem::path& path);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // The entry's whole content, or nothing when the archive holds no entry of that name. Raises
  // InvalidArgument when the entry unpacks to more than `max_size` bytes, whatever its header
  // claims, so that a small archive cannot fill the memory.
  std::optional<std::string> read(std::string_view name, std::size_t max_size = max_workbook_part_bytes) const;

 private:
  std::filesystem::path path_;
  zip* archive_ = nullptr;
};

}  // namespace ft
