#pragma once
#include <filesystem>

namespace ft::browser {

// The throw-away folder that holds one browser's user data (its --user-data-dir) and its error log.
// Its name carries the owner's process id, and the owner holds a lock on it while it lives.
// A process that ends without cleaning up (a hard exit on Ctrl-C, a crash) leaves the folder
// behind; the next launch removes it once both say the owner is gone.
inline constexpr const char* PROFILE_FOLDER = "profile";

class UserDataFolder {
 public:
  // Creates ferntrace-chromium-<our pid>-XXXXXX inside temp_dir. Throws BrowserError.
  explicit UserDataFolder(const std::filesystem::path& temp_dir);
  ~UserDataFolder();  // remove()
  UserDataFolder(const UserDataFolder&) = delete;
  UserDataFolder& operator=(const UserDataFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The browser's --user-data-dir inside the folder; the browser creates it.
  std::filesystem::path profile() const { return path_ / PROFILE_FOLDER; }

  // Deletes the folder with everything in it, and the socket folder its browser kept in the
  // temporary directory; for a browser that has ended. Safe to call twice.
  void remove();

 private:
  std::filesystem::path path_;
  int lock_fd_ = -1;
};

// Removes the user data folders in temp_dir that belong to this user and were left by processes
// that no longer run and no longer hold their lock, with the socket folders their browsers kept
// in temp_dir. Folders it cannot judge stay.
void remove_abandoned_user_data_folders(const std::filesystem::path& temp_dir);

}  // namespace ft::browser
