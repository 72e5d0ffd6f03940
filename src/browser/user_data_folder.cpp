#include "browser/user_data_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "browser/browser_error.h"
#include "browser/singleton_socket_folder.h"

namespace ft::browser {
namespace {

constexpr std::string_view NAME_PREFIX = "ferntrace-chromium-";

// The owner's process id in "ferntrace-chromium-<pid>-XXXXXX", or nothing for any other name.
std::optional<pid_t> owner_in_name(std::string_view name) {
  if (name.substr(0, NAME_PREFIX.size()) != NAME_PREFIX) return std::nullopt;
  name.remove_prefix(NAME_PREFIX.size());
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (error != std::errc() || pid <= 0 || end == name.data() + name.size() || *end != '-') return std::nullopt;
  return pid;
}

bool process_is_running(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

int open_folder(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Ours to remove: a real folder of this user that no live process holds locked.
// The dead owner's id may name a process elsewhere (another pid namespace sharing the
// temporary directory); the lock speaks for those.
bool is_abandoned(int folder_fd) {
  struct stat status {};
  if (::fstat(folder_fd, &status) != 0 || status.st_uid != ::geteuid()) return false;
  return ::flock(folder_fd, LOCK_EX | LOCK_NB) == 0;
}

}  // namespace

UserDataFolder::UserDataFolder(const std::filesystem::path& temp_dir) {
  std::string pattern = (temp_dir / (std::string(NAME_PREFIX) + std::to_string(::getpid()) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw BrowserError(std::string("Could not create a temporary Chromium profile folder in ") + temp_dir.string() +
                       ": " + std::strerror(errno));
  }
  path_ = pattern;
  lock_fd_ = open_folder(path_);
  if (lock_fd_ < 0 || ::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    const std::string reason = std::strerror(errno);
    remove();
    throw BrowserError("Could not lock the temporary Chromium profile folder: " + reason);
  }
}

UserDataFolder::~UserDataFolder() { remove(); }

void UserDataFolder::remove() {
  if (!path_.empty()) {
    remove_singleton_socket_folder(profile(), path_.parent_path());
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    path_.clear();
  }
  if (lock_fd_ >= 0) {
    ::close(lock_fd_);
    lock_fd_ = -1;
  }
}

void remove_abandoned_user_data_folders(const std::filesystem::path& temp_dir) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(temp_dir, error), end; !error && it != end; it.increment(error)) {
    const auto owner = owner_in_name(it->path().filename().string());
    // A live owner may not have taken its lock yet, so its folders are never judged by the lock alone.
    if (!owner || process_is_running(*owner)) continue;
    const int folder_fd = open_folder(it->path());
    if (folder_fd < 0) continue;
    if (is_abandoned(folder_fd)) {
      remove_singleton_socket_folder(it->path() / PROFILE_FOLDER, temp_dir);
      std::error_code ignored;
      std::filesystem::remove_all(it->path(), ignored);
    }
    ::close(folder_fd);
  }
}

}  // namespace ft::browser
