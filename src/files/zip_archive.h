#pragma once
#include <filesystem>
#include <functional>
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

  // Whether the entry exists and its unpacked content ends with `suffix`; read in slices, so a
  // large entry is never held whole.
  bool entry_ends_with(std::string_view name, std::string_view suffix) const;

 private:
  // Unpacks the entry slice by slice, handing each to `take` with the size its header declares;
  // false when the archive holds no entry of that name.
  bool for_each_slice(const std::string& entry,
                      const std::function<void(std::optional<std::size_t>, std::string_view)>& take) const;

  std::filesystem::path path_;
  zip* archive_ = nullptr;
};

}  // namespace ft
