// Start-up points the browser driver at the Chromium build shipped beside the executable.
#include "app/bundled_browsers.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <optional>
#include <string>

#include "browser/chromium_process.h"
#include "support/temp_folder.h"

namespace ft::test {
namespace {

using browser::BROWSERS_PATH_VARIABLE;

// Puts the variable back as it was, so later tests launch the browser they expect.
class BundledBrowsers : public ::testing::Test {
 protected:
  // saved_ stays empty when the variable is unset, so TearDown can tell that from a variable set
  // to an empty string and unset it again.
  void SetUp() override {
    if (const char* value = ::getenv(BROWSERS_PATH_VARIABLE)) saved_ = value;
  }
  void TearDown() override {
    if (saved_) {
      ::setenv(BROWSERS_PATH_VARIABLE, saved_->c_str(), 1);
    } else {
      ::unsetenv(BROWSERS_PATH_VARIABLE);
    }
  }

  // An unset variable gives nullopt, which compares unequal to every string, the empty one
  // included.
  static std::optional<std::string> variable() {
    const char* value = ::getenv(BROWSERS_PATH_VARIABLE);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }

  TempFolder application_dir_;
  std::optional<std::string> saved_;
};

TEST_F(BundledBrowsers, AShippedBrowserFolderIsWhereTheDriverLooks) {
  const auto folder = application_dir_ / "browsers";
  std::filesystem::create_directory(folder);
  // The temporary stream closes at the end of this statement, so the script is on disk before its
  // permissions change. A file made this way has no execute bit until owner_all adds it.
  std::ofstream(folder / "chromium") << "#!/bin/sh\n";
  std::filesystem::permissions(folder / "chromium", std::filesystem::perms::owner_all);
  ::unsetenv(BROWSERS_PATH_VARIABLE);

  use_bundled_browsers(application_dir_.path());
  EXPECT_EQ(variable(), folder.string());
  EXPECT_EQ(browser::find_chromium_executable(), folder / "chromium");
}

TEST_F(BundledBrowsers, WithoutTheFolderTheEnvironmentIsLeftAlone) {
  struct Case {
    const char* name;
    bool file_in_the_way;
    std::optional<std::string> before;
  };
  const Case cases[] = {
      {"no folder, variable unset", false, std::nullopt},
      {"no folder, variable set", false, "/opt/some/chromium"},
      {"a file named browsers", true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case keeps the file named browsers, made in the third, away from the
    // others.
    TempFolder application_dir;
    if (c.file_in_the_way) std::ofstream(application_dir / "browsers") << "not a folder";
    if (c.before) {
      ::setenv(BROWSERS_PATH_VARIABLE, c.before->c_str(), 1);
    } else {
      ::unsetenv(BROWSERS_PATH_VARIABLE);
    }
    use_bundled_browsers(application_dir.path());
    // Comparing optionals covers both starts: an unset variable must still be unset, not empty,
    // and "/opt/some/chromium" must come back unchanged.
    EXPECT_EQ(variable(), c.before);
  }
}

}  // namespace
}  // namespace ft::test
