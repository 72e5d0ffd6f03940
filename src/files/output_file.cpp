#include "files/output_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>

#include "files/file_error.h"
#include "files/output_file_tracking.h"

namespace ft {

namespace {

constexpr int NAME_ATTEMPTS = 100;
// Far more exports than one second ever sees; past this the folder is being flooded.
constexpr int MOST_NUMBERED_NAMES = 10000;

// A hidden name beside the final one, so a rename within one folder puts the file in place at once.
std::filesystem::path temporary_name(const std::filesystem::path& path, std::mt19937_64& random) {
  std::string name(1, '.');
  name.append(path.filename().string()).append(1, '.').append(std::to_string(random() % 1000000000)).append(".tmp");
  return path.parent_path() / name;
}

// "NAME.EXT" for the first, then "NAME_2.EXT", "NAME_3.EXT", ...
std::filesystem::path numbered_name(const std::filesystem::path& path, int number) {
  if (number == 1) return path;
  return path.parent_path() / (path.stem().string() + "_" + std::to_string(number) + path.extension().string());
}

// Gives the file at `from` the name `to` unless that name is taken (false, errno EEXIST). Both
// ways are atomic: no other process can publish under the same name at the same moment.
bool publish_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace rename: a hard link fails on a taken name all the same.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

std::string write_failure(const std::filesystem::path& path, std::string_view reason) {
  return "Cannot write " + path.string() + ": " + std::string(reason);
}

OutputFile::OutputFile(std::filesystem::path path) : path_(std::move(path)) { create_locked_temporary(); }

void OutputFile::create_locked_temporary() {
  std::mt19937_64 random(std::random_device{}());
  for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
    temporary_path_ = temporary_name(path_, random);
    // Tracked before it exists, so that a signal in the moment it is created still finds it.
    tracking_slot_ = track_temporary_output(temporary_path_);
    const int descriptor = ::open(temporary_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) {
      const int error_number = errno;
      untrack_temporary_output(std::exchange(tracking_slot_, -1));
      if (error_number == EEXIST) continue;
      throw FileError(write_failure(path_, std::strerror(error_number)));
    }
    if (::flock(descriptor, LOCK_EX) != 0) {
      const int error_number = errno;
      ::close(descriptor);
      ::unlink(temporary_path_.c_str());
      untrack_temporary_output(std::exchange(tracking_slot_, -1));
      throw FileError(write_failure(path_, std::strerror(error_number)));
    }
    // A sweep of stale files may have taken the lock and removed the name in the moment between
    // creating and locking; then this file is nobody's, and another name is tried.
    struct stat opened {
    }, named{};
    if (::fstat(descriptor, &opened) != 0 || ::stat(temporary_path_.c_str(), &named) != 0 ||
        !same_file(opened, named)) {
      ::close(descriptor);
      untrack_temporary_output(std::exchange(tracking_slot_, -1));
      continue;
    }
    lock_descriptor_ = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    file_ = lock_descriptor_ >= 0 ? ::fdopen(descriptor, "wb") : nullptr;
    if (!file_) {
      const int error_number = errno;
      ::close(descriptor);
      discard();
      throw FileError(write_failure(path_, std::strerror(error_number)));
    }
    return;
  }
  throw FileError(write_failure(path_, "no free temporary name beside it"));
}

OutputFile::~OutputFile() {
  if (!committed_) discard();
}

void OutputFile::write(std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) fail(std::strerror(errno));
}

std::filesystem::path OutputFile::commit() {
  if (std::fclose(std::exchange(file_, nullptr)) != 0) fail(std::strerror(errno));
  for (int number = 1; number <= MOST_NUMBERED_NAMES; ++number) {
    const std::filesystem::path name = numbered_name(path_, number);
    if (publish_without_replacing(temporary_path_, name)) {
      committed_ = true;
      untrack_temporary_output(std::exchange(tracking_slot_, -1));
      ::close(std::exchange(lock_descriptor_, -1));
      return name;
    }
    if (errno != EEXIST) fail(std::strerror(errno));
  }
  fail("every name up to " + numbered_name(path_, MOST_NUMBERED_NAMES).filename().string() + " is taken");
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
  untrack_temporary_output(std::exchange(tracking_slot_, -1));
  if (lock_descriptor_ >= 0) ::close(std::exchange(lock_descriptor_, -1));
}

}  // namespace ft
