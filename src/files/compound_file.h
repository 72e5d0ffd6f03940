#pragma once
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ft {

// A compound file (the container of a legacy XLS workbook), read for the streams directly under
// its root. Every number that the file gives (sector numbers, chain links, name lengths, stream
// sizes) is checked before it is used: each chain visits a sector at most once and only sectors
// the file holds, so no stream is larger than the file. A last sector that the file cuts short
// reads as far as it goes. Raises UnreadableFile naming the file when it is no compound file or
// its structure is damaged.
class CompoundFile {
 public:
  explicit CompoundFile(const std::filesystem::path& path);

  // The content of the first of `names` that names a stream under the root, names compared
  // without regard to case; nothing when none does.
  std::optional<std::string> stream(std::initializer_list<std::string_view> names) const;

 private:
  struct Entry {
    std::string name;  // ASCII letters in lower case; other characters as they are, in UTF-16 units
    std::uint8_t type = 0;
    std::uint32_t left = 0, right = 0, child = 0, start = 0, size = 0;
  };

  [[noreturn]] void refuse(std::string_view detail) const;
  std::string_view sector(std::uint32_t number) const;
  std::vector<std::uint32_t> chain(std::uint32_t start, const std::vector<std::uint32_t>& table, std::size_t limit,
                                   std::string_view what) const;
  std::string chain_bytes(std::uint32_t start, std::uint64_t size, std::string_view what) const;
  std::string mini_stream_bytes(std::uint32_t start, std::uint64_t size) const;
  void read_fat();
  void read_directory();
  std::vector<std::size_t> root_children() const;

  const std::filesystem::path& path_;
  std::string bytes_;
  std::uint32_t sector_size_ = 0;
  std::uint32_t sector_count_ = 0;
  std::uint32_t mini_cutoff_ = 0;
  std::uint32_t mini_sector_size_ = 0;
  std::vector<std::uint32_t> fat_;
  std::vector<Entry> entries_;
};

}  // namespace ft
