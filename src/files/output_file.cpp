#include "files/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>

#include "files/file_error.h"

namespace ft {

namespace {

constexpr int NAME_ATTEMPTS = 100;

// A hidden name beside the final one, so a rename within one folder puts the file in place at once.
std::filesystem::path temporary_name(const std::filesystem::path& path, std::mt19937_64& random) {
  std::string name(1, '.');
  name.append(path.filename().string()).append(1, '.').append(std::to_string(random() % 1000000000)).append(".tmp");
  return path.parent_path() / name;
}

}  // namespace

std::string write_failure(const std::filesystem::path& path, std::string_view reason) {
  return "Cannot write " + path.string() + ": " + std::string(reason);
}

OutputFile::OutputFile(std::filesystem::path path) : path_(std::move(path)) {
  std::mt19937_64 random(std::random_device{}());
  for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
    temporary_path_ = temporary_name(path_, random);
    const int descriptor = ::open(temporary_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
      file_ = ::fdopen(descriptor, "wb");
      if (file_) return;
      const int error_number = errno;
      ::close(descriptor);
      discard();
      throw FileError(write_failure(path_, std::strerror(error_number)));
    }
    if (errno != EEXIST) throw FileError(write_failure(path_, std::strerror(errno)));
  }
  throw FileError(write_failure(path_, "no free temporary name beside it"));
}

OutputFile::~OutputFile() {
  if (!committed_) discard();
}

void OutputFile::write(std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) fail(std::strerror(errno));
}

void OutputFile::commit() {
  std::FILE* file = file_;
  file_ = nullptr;
  if (std::fclose(file) != 0) fail(std::strerror(errno));
  std::error_code error;
  std::filesystem::rename(temporary_path_, path_, error);
  if (error) fail(error.message());
  committed_ = true;
}

void OutputFile::fail(const std::string& reason) {
  discard();
  throw FileError(write_failure(path_, reason));
}

void OutputFile::discard() noexcept {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  std::error_code ignored;
  std::filesystem::remove(temporary_path_, ignored);
}

}  // namespace ft
