#include "files/output_file.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "files/file_error.h"

namespace ft {

std::string write_failure(const std::filesystem::path& path, std::string_view reason) {
  return "Cannot write " + path.string() + ": " + std::string(reason);
}

OutputFile::OutputFile(std::filesystem::path path) : path_(std::move(path)) {
  file_ = std::fopen(path_.c_str(), "wb");
  if (!file_) throw FileError(write_failure(path_, std::strerror(errno)));
}

OutputFile::~OutputFile() {
  if (!file_) return;
  std::fclose(file_);
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

void OutputFile::write(std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) fail(errno);
}

void OutputFile::close() {
  std::FILE* file = file_;
  file_ = nullptr;
  if (std::fclose(file) != 0) fail(errno);
}

void OutputFile::fail(int error_number) {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
  throw FileError(write_failure(path_, std::strerror(error_number)));
}

}  // namespace ft
