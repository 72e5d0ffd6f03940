#include "files/zip_archive.h"

#include <zip.h>

#include <memory>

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

}  // namespace

ZipArchive::ZipArchive(const std::filesystem::path& path) : path_(path) {
  int code = 0;
  archive_ = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (!archive_) {
    throw FileError("Cannot read " + path.string() + ": it is damaged or not a zip file (" + reason_of(code) + ")");
  }
}

ZipArchive::~ZipArchive() { zip_discard(archive_); }

std::optional<std::string> ZipArchive::read(std::string_view name) const {
  const std::string entry(name);
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat(archive_, entry.c_str(), 0, &stat) != 0) return std::nullopt;

  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen(archive_, entry.c_str(), 0), zip_fclose);
  if (!file) entry_failure(path_, entry, zip_error_strerror(zip_get_error(archive_)));
  std::string content;
  char buffer[65536];
  for (;;) {
    const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
    if (n < 0) entry_failure(path_, entry, zip_error_strerror(zip_file_get_error(file.get())));
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  return content;
}

}  // namespace ft
