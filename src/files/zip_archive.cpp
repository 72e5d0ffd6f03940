#include "files/zip_archive.h"

#include <zip.h>

#include <functional>
#include <memory>

#include "core/errors.h"
#include "files/file_bytes.h"
#include "files/file_error.h"

namespace ft {

namespace {

std::string reason_of(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

[[noreturn]] void entry_failure(const std::filesystem::path& path, const std::string& entry, const char* reason) {
  throw FileError("Cannot read " + path.string() + " (part " + entry + "): " + reason);
}

[[noreturn]] void refuse_large_entry(const std::filesystem::path& path, const std::string& entry, std::size_t max_size) {
  throw InvalidArgument(read_failure(path, "its part " + entry + " unpacks to more than " +
                                               std::to_string(max_size >> 20) +
                                               " MiB, more than any list of websites needs; check that this is "
                                               "a list of websites"));
}

}  // namespace

ZipArchive::ZipArchive(const std::filesystem::path& path) : path_(path) {
  int code = 0;
  archive_ = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (!archive_) {
    throw FileError("Cannot read " + path.string() + ": it is damaged or not a zip file (" + reason_of(code) + ")");
  }
}

ZipArchive::~ZipArchive() { zip_discard(archive_); }

std::optional<std::string> ZipArchive::read(std::string_view name, std::size_t max_size) const {
  const std::string entry(name);
  std::optional<std::string> content;
  const bool found = for_each_slice(entry, [&](std::optional<std::size_t> declared_size, std::string_view slice) {
    if (!content) {
      if (declared_size && *declared_size > max_size) refuse_large_entry(path_, entry, max_size);
      content.emplace();
      if (declared_size) content->reserve(*declared_size);
    }
    // The header's size may lie; what actually comes out counts.
    if (slice.size() > max_size - content->size()) refuse_large_entry(path_, entry, max_size);
    content->append(slice);
  });
  if (found && !content) content.emplace();
  return content;
}

bool ZipArchive::entry_ends_with(std::string_view name, std::string_view suffix) const {
  std::string tail;
  const bool found = for_each_slice(std::string(name), [&](std::optional<std::size_t>, std::string_view slice) {
    tail.append(slice);
    if (tail.size() > suffix.size()) tail.erase(0, tail.size() - suffix.size());
  });
  return found && tail == suffix;
}

bool ZipArchive::for_each_slice(const std::string& entry,
                                const std::function<void(std::optional<std::size_t>, std::string_view)>& take) const {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat(archive_, entry.c_str(), 0, &stat) != 0) return false;
  std::optional<std::size_t> declared_size;
  if ((stat.valid & ZIP_STAT_SIZE) != 0) declared_size = static_cast<std::size_t>(stat.size);

  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen(archive_, entry.c_str(), 0), zip_fclose);
  if (!file) entry_failure(path_, entry, zip_error_strerror(zip_get_error(archive_)));
  char buffer[65536];
  for (;;) {
    const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
    if (n < 0) entry_failure(path_, entry, zip_error_strerror(zip_file_get_error(file.get())));
    if (n == 0) break;
    take(declared_size, std::string_view(buffer, static_cast<std::size_t>(n)));
  }
  return true;
}

}  // namespace ft
