#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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

  // The entry's whole content, or nothing when the archive holds no entry of that name.
  std::optional<std::string> read(std::string_view name) const;

 private:
  std::filesystem::path path_;
  zip* archive_ = nullptr;
};

}  // namespace ft
