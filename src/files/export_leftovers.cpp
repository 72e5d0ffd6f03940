#include "files/export_leftovers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <regex>
#include <string>

namespace ft {

namespace {

bool is_temporary_export_name(const std::string& name) {
  static const std::regex pattern(R"(\.[a-z_]+_[0-9]{8}_[0-9]{6}(_[0-9]+)?\.(csv|xlsx)\.[0-9]+\.tmp)");
  return std::regex_match(name, pattern);
}

bool older_than(const struct stat& file, const timespec& moment) {
  return file.st_mtim.tv_sec < moment.tv_sec ||
         (file.st_mtim.tv_sec == moment.tv_sec && file.st_mtim.tv_nsec < moment.tv_nsec);
}

// A live export holds its file's lock for as long as it writes; the lock dies with its process.
void remove_if_stale(const std::filesystem::path& path, const timespec& now) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return;
  struct stat opened {
  }, named{};
  if (::fstat(descriptor, &opened) == 0 && S_ISREG(opened.st_mode) && older_than(opened, now) &&
      ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 &&
      named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
    ::unlink(path.c_str());
  }
  ::close(descriptor);
}

}  // namespace

void remove_stale_temporary_exports(const std::filesystem::path& folder) noexcept {
  try {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
      if (is_temporary_export_name(entry->path().filename().string())) remove_if_stale(entry->path(), now);
    }
  } catch (...) {
    // Sweeping is a courtesy; the export goes ahead whatever happened here.
  }
}

}  // namespace ft
