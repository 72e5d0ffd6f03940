#include "browser/singleton_socket_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <system_error>

namespace ft::browser {
namespace {

constexpr std::string_view FOLDER_PREFIX = "org.chromium.Chromium.";

}  // namespace

void remove_singleton_socket_folder(const std::filesystem::path& profile, const std::filesystem::path& temp_dir) {
  std::error_code error;
  const std::filesystem::path socket = std::filesystem::read_symlink(profile / "SingletonSocket", error);
  if (error || socket.filename() != "SingletonSocket") return;
  const std::filesystem::path folder = socket.parent_path();
  if (!folder.filename().string().starts_with(FOLDER_PREFIX)) return;
  if (!std::filesystem::equivalent(folder.parent_path(), temp_dir, error) || error) return;
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) return;
  std::filesystem::remove_all(folder, error);
}

}  // namespace ft::browser
