/*
 * Checks the life of a browser's user data folder and the sweep that clears up after browsers that
 * were killed. A folder carries its owner's process id in its name and is locked while held; the
 * sweep removes it only if that process has ended and the lock is free. The tests build folders by
 * hand, run remove_abandoned_user_data_folders once, and look at what is left. They also check
 * that nothing outside the swept folder is touched.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "browser/user_data_folder.h"
#include "support/child_processes.h"
#include "support/temp_folder.h"

namespace ft::browser {
namespace {

namespace fs = std::filesystem;

// Tries the lock without waiting. flock belongs to an open file description, so this fresh open
// conflicts with a lock held through another descriptor even in the same process. A folder that
// cannot be opened counts as not free.
bool lock_is_free(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  // Closing also drops the lock if it was just taken, so the probe leaves nothing behind.
  if (fd >= 0) ::close(fd);
  return free;
}

TEST(UserDataFolder, CarriesItsOwnersIdStaysLockedWhileHeldAndLeavesNothingWhenRemoved) {
  test::TempFolder temp;
  // Declared outside the block so that the path can still be checked after the folder object is
  // destroyed.
  fs::path path;
  {
    UserDataFolder folder(temp.path());
    path = folder.path();
    EXPECT_EQ(path.parent_path(), temp.path());
    // Only the prefix up to the dash after the process id is fixed; the rest of the name is open.
    EXPECT_EQ(path.filename().string().rfind("ferntrace-chromium-" + std::to_string(::getpid()) + "-", 0), 0u) << path;
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_FALSE(lock_is_free(path));
    std::ofstream(path / "chromium.log") << "written by the browser";

    // Held by a live owner: a sweep leaves it alone.
    remove_abandoned_user_data_folders(temp.path());
    EXPECT_TRUE(fs::exists(path / "chromium.log"));
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::is_empty(temp.path()));
}

// The parent folder is not created on demand; its path has to appear in the error.
TEST(UserDataFolder, ANamedFolderThatCannotBeCreatedFailsWithTheFolderInTheMessage) {
  test::TempFolder temp;
  try {
    UserDataFolder folder(temp / "missing");
    ADD_FAILURE() << "a user data folder was made in a folder that does not exist";
  } catch (const std::exception& error) {
    EXPECT_NE(std::string(error.what()).find((temp / "missing").string()), std::string::npos) << error.what();
  }
}

TEST(AbandonedUserDataFolders, OnlyUnlockedFoldersOfEndedOwnersAreRemoved) {
  test::TempFolder temp;
  test::TempFolder elsewhere;
  std::ofstream(elsewhere / "keep.txt") << "not ours to delete";
  const std::string ended = std::to_string(test::pid_of_an_ended_process());
  const std::string alive = std::to_string(::getpid());

  struct Case {
    std::string name;
    enum { folder, locked_folder, file, link, other_users_folder } kind;
    bool removed;
  };
  // The first entry is the only one to be removed. Each of the others breaks one condition: a live
  // owner, a held lock, a name of another shape, something that is not a real folder, or another
  // user's folder.
  std::vector<Case> cases{
      {"ferntrace-chromium-" + ended + "-a1B2c3", Case::folder, true},
      {"ferntrace-chromium-" + alive + "-a1B2c3", Case::folder, false},
      // An owner in another process namespace looks ended here; its lock says otherwise.
      {"ferntrace-chromium-" + ended + "-locked", Case::locked_folder, false},
      {"ferntrace-chromium-a1B2c3", Case::folder, false},
      {"ferntrace-chromium-" + ended, Case::folder, false},
      {"ferntrace-chromium--" + ended + "-a1B2c3", Case::folder, false},
      {"ferntrace-test-" + ended + "-a1B2c3", Case::folder, false},
      {"ferntrace-chromium-" + ended + "-file", Case::file, false},
      {"ferntrace-chromium-" + ended + "-link", Case::link, false},
  };
  // Giving a folder to another user needs root, so this case runs only then.
  if (::geteuid() == 0) cases.push_back({"ferntrace-chromium-" + ended + "-nobody", Case::other_users_folder, false});

  // One descriptor is enough for the single locked case. It has to stay open across the sweep,
  // since closing it would free the lock.
  int held_lock = -1;
  for (const auto& c : cases) {
    const fs::path path = temp / c.name;
    switch (c.kind) {
      case Case::file:
        std::ofstream(path) << "a file";
        break;
      case Case::link:
        // The link leads out of the swept folder, so a sweep that followed it would delete
        // keep.txt.
        fs::create_directory_symlink(elsewhere.path(), path);
        break;
      // The three folder kinds share this branch. The file inside means that removal has to cope
      // with a folder that is not empty.
      default:
        fs::create_directory(path);
        std::ofstream(path / "chromium.log") << "left behind";
    }
    if (c.kind == Case::locked_folder) {
      held_lock = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ASSERT_EQ(::flock(held_lock, LOCK_EX | LOCK_NB), 0);
    }
    if (c.kind == Case::other_users_folder) {
      ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
  }

  remove_abandoned_user_data_folders(temp.path());

  for (const auto& c : cases) {
    // symlink_status looks at the link itself; a plain exists would follow it and report on the
    // target.
    EXPECT_EQ(!fs::exists(fs::symlink_status(temp / c.name)), c.removed) << c.name;
  }
  EXPECT_TRUE(fs::exists(elsewhere / "keep.txt"));
  ::close(held_lock);
}

// A killed browser leaves its socket folder in the temporary folder too; the sweep takes it with
// the user data folder whose profile names it, and nothing that only looks like it.
TEST(AbandonedUserDataFolders, TheSocketFolderTheirBrowserKeptGoesWithThem) {
  test::TempFolder temp;
  test::TempFolder elsewhere;
  const std::string ended = std::to_string(test::pid_of_an_ended_process());
  const std::string alive = std::to_string(::getpid());
  struct Case {
    std::string owner;
    fs::path socket_folder;
    bool removed;
    bool other_users = false;
  };
  // Only the first socket folder may go. The others have a live owner, lie outside the swept
  // folder, or have a different name prefix.
  std::vector<Case> cases{
      {ended, temp / "org.chromium.Chromium.aB3dE1", true},
      {alive, temp / "org.chromium.Chromium.aB3dE2", false},
      {ended, elsewhere / "org.chromium.Chromium.aB3dE3", false},
      {ended, temp / "org.example.Other.aB3dE4", false},
  };
  if (::geteuid() == 0) cases.push_back({ended, temp / "org.chromium.Chromium.aB3dE5", false, true});
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The index keeps the names apart where several cases share the ended owner, as in -case0 and
    // -case2.
    const fs::path profile = temp / ("ferntrace-chromium-" + cases[i].owner + "-case" + std::to_string(i)) / "profile";
    fs::create_directories(profile);
    fs::create_directory(cases[i].socket_folder);
    std::ofstream(cases[i].socket_folder / "SingletonSocket") << "a socket";
    // This link in the profile is what ties a user data folder to its socket folder. A plain file
    // is enough as its target here.
    fs::create_symlink(cases[i].socket_folder / "SingletonSocket", profile / "SingletonSocket");
    if (cases[i].other_users) {
      ASSERT_EQ(::chown(cases[i].socket_folder.c_str(), 65534, 65534), 0);
    }
  }

  remove_abandoned_user_data_folders(temp.path());

  for (const auto& c : cases) EXPECT_EQ(!fs::exists(c.socket_folder), c.removed) << c.socket_folder;
}

TEST(AbandonedUserDataFolders, AMissingTemporaryFolderIsNotAnError) {
  test::TempFolder temp;
  EXPECT_NO_THROW(remove_abandoned_user_data_folders(temp / "missing"));
}

}  // namespace
}  // namespace ft::browser
