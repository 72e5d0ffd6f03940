/*
 * Reads single entries of a zip archive through libzip, in slices and under a size limit.
 * ZipArchive::open() hands out a ZipEntryStream, and both the whole-entry read and the suffix test
 * loop over such a stream until it gives 0. The limit is applied first to the size the header
 * declares, then to the running total of bytes that come out.
 */
#include "files/zip_archive.h"

#include <zip.h>

#include <limits>
#include <memory>

#include "core/errors.h"
#include "files/file_bytes.h"
#include "files/file_error.h"

namespace ft {

namespace {

std::string reason_of(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  // Copied before zip_error_fini, which releases the text libzip returned.
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

[[noreturn]] void entry_failure(const std::filesystem::path& path, const std::string& entry, const char* reason) {
  throw UnreadableFile("Cannot read " + path.string() + " (part " + entry + "): the workbook is damaged (" + reason +
                       ")");
}

[[noreturn]] void refuse_large_entry(const std::filesystem::path& path, const std::string& entry,
                                     std::size_t max_size) {
  // The shift turns bytes into whole MiB: 3145728 >> 20 gives 3.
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
    throw UnreadableFile("Cannot read " + path.string() + ": it is damaged or not a zip file (" + reason_of(code) +
                         ")");
  }
}

// Closes the archive without writing anything back. Streams from open() read through it, so they
// must be finished with before it goes.
ZipArchive::~ZipArchive() { zip_discard(archive_); }

std::optional<std::string> ZipArchive::read(std::string_view name, std::size_t max_size) const {
  auto entry = open(name, max_size);
  if (!entry) return std::nullopt;
  std::string content;
  char buffer[65536];
  while (const std::size_t n = entry->read(buffer, sizeof buffer)) content.append(buffer, n);
  return content;
}

bool ZipArchive::entry_ends_with(std::string_view name, std::string_view suffix) const {
  auto entry = open(name, std::numeric_limits<std::size_t>::max());
  if (!entry) return false;
  std::string tail;
  char buffer[65536];
  while (const std::size_t n = entry->read(buffer, sizeof buffer)) {
    tail.append(buffer, n);
    // Keeping the last suffix.size() bytes finds a suffix split between slices: for
    // "</worksheet>", a tail ending in "</work" joined by "sheet>" is trimmed to exactly those 12
    // characters.
    if (tail.size() > suffix.size()) tail.erase(0, tail.size() - suffix.size());
  }
  return tail == suffix;
}

std::optional<ZipEntryStream> ZipArchive::open(std::string_view name, std::size_t max_size) const {
  // libzip wants a null-terminated name, which a string_view does not promise.
  const std::string entry(name);
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat(archive_, entry.c_str(), 0, &stat) != 0) return std::nullopt;
  // The size counts only when libzip marks it as known; an entry exactly at the limit passes.
  if ((stat.valid & ZIP_STAT_SIZE) != 0 && stat.size > max_size) refuse_large_entry(path_, entry, max_size);
  zip_file_t* file = zip_fopen(archive_, entry.c_str(), 0);
  if (!file) entry_failure(path_, entry, zip_error_strerror(zip_get_error(archive_)));
  return ZipEntryStream(file, path_, entry, max_size);
}

ZipEntryStream::ZipEntryStream(zip_file* file, const std::filesystem::path& path, std::string entry,
                               std::size_t max_size)
    : file_(file, zip_fclose), path_(path), entry_(std::move(entry)), max_size_(max_size) {}

// With a limit of 100 and 90 bytes already out, a slice of 10 passes and one of 11 is refused. The
// total never exceeds the limit, so the subtraction cannot wrap.
std::size_t ZipEntryStream::read(char* buffer, std::size_t size) {
  const zip_int64_t n = zip_fread(file_.get(), buffer, size);
  if (n < 0) entry_failure(path_, entry_, zip_error_strerror(zip_file_get_error(file_.get())));
  // The header's size may lie; what actually comes out counts.
  if (static_cast<std::size_t>(n) > max_size_ - unpacked_) refuse_large_entry(path_, entry_, max_size_);
  unpacked_ += static_cast<std::size_t>(n);
  return static_cast<std::size_t>(n);
}

}  // namespace ft
