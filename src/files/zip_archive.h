#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/list_limits.h"

struct zip;
struct zip_file;

namespace ft {

// One entry of a zip archive, unpacked slice by slice so that a large entry is never held whole.
class ZipEntryStream {
 public:
  // Fills `buffer` with up to `size` bytes of the entry and gives their number, 0 at its end.
  // Raises InvalidArgument once more than the entry's limit has come out, whatever its header
  // claims, and FileError when the entry cannot be unpacked.
  std::size_t read(char* buffer, std::size_t size);

 private:
  friend class ZipArchive;
  ZipEntryStream(zip_file* file, const std::filesystem::path& path, std::string entry, std::size_t max_size);

  std::unique_ptr<zip_file, int (*)(zip_file*)> file_;
  std::filesystem::path path_;
  std::string entry_;
  std::size_t max_size_;
  std::size_t unpacked_ = 0;
};

}  // namespace ft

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
  std::optional<std::string> read(std::string_view name, std::size_t max_size = MAX_WORKBOOK_PART_BYTES) const;

  // The entry opened for reading, or nothing when the archive holds no entry of that name. Raises
  // InvalidArgument at once when its header declares more than `max_size` bytes.
  std::optional<ZipEntryStream> open(std::string_view name, std::size_t max_size = MAX_WORKBOOK_PART_BYTES) const;

  // Whether the entry exists and its unpacked content ends with `suffix`; read in slices, so a
  // large entry is never held whole.
  bool entry_ends_with(std::string_view name, std::string_view suffix) const;

 private:
  std::filesystem::path path_;
  zip* archive_ = nullptr;
};

}  // namespace ft
