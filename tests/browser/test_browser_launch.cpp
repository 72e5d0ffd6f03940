/*
 * Launches real browsers and checks what they leave behind, in processes, folders and open
 * descriptors, after a normal close, after a kill, and after an earlier process that ended without
 * cleaning up. Other cases cover the choice of temporary folder and browser binary, a call cut
 * short by the browser's death, and a visible window. Environment variables are set through a
 * scoped object, which must exist before the launch it is meant to affect.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include "browser/browser.h"
#include "browser/chromium_process.h"
#include "support/child_processes.h"
#include "support/loopback_server.h"

namespace ft::browser {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// The iteration needs a descriptor of its own, which can appear in the count; it does so on each
// call alike, so two counts still compare fairly.
std::size_t open_descriptor_count() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// Live processes whose process group is `group` (the browser and its helpers).
std::set<int> processes_in_group(int group) {
  std::set<int> members;
  for (const auto& process : test::live_processes()) {
    if (process.group == group) members.insert(process.pid);
  }
  return members;
}

// The group's members once they have had a moment to die: a helper killed with its browser can
// still be on its way out when the close returns, and more so on a busy machine.
std::set<int> processes_in_group_after_a_grace(int group) {
  // Ends as soon as the group is empty, so the 20 seconds are spent in full just when something
  // survives.
  for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
       !processes_in_group(group).empty() && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(milliseconds(50));
  }
  // Listed once more so that a failing comparison prints the ids of the survivors.
  return processes_in_group(group);
}

// Sets an environment variable for one scope.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) { ::setenv(name, value.c_str(), 1); }
  ~ScopedEnvironment() { ::unsetenv(name_); }

 private:
  // The pointer is kept, not the text, so the name must outlive this object, as a string literal
  // does.
  const char* name_;
};

TEST(BrowserLaunch, StartsAnswersAndLeavesNoProcessUserDataOrDescriptorBehind) {
  const std::size_t descriptors_before = open_descriptor_count();
  auto browser = Browser::launch();
  const int pid = browser->process_id();
  EXPECT_NE(browser->version().find("Chrome/"), std::string::npos);
  // The browser's process id is used as a group id, so this also shows that the browser leads a
  // group of its own. Without it, the empty group expected after the close would prove nothing.
  EXPECT_FALSE(processes_in_group(pid).empty());
  const fs::path user_data_dir = test::user_data_dir_of(pid);
  ASSERT_FALSE(user_data_dir.empty());
  EXPECT_TRUE(fs::is_directory(user_data_dir));
  {
    // The inner scope destroys the page and then the context before the browser is closed.
    auto context = browser->new_context();
    auto page = context->new_page();
    EXPECT_EQ(page->url(), "about:blank");
  }
  browser->close();

  EXPECT_EQ(processes_in_group_after_a_grace(pid), std::set<int>{});
  EXPECT_FALSE(fs::exists(user_data_dir));
  // The folder around the user data must go too, not just the user data itself.
  EXPECT_FALSE(fs::exists(user_data_dir.parent_path()));
  // Destroyed before the count, so that descriptors the object still holds are not taken for
  // leaks.
  browser.reset();
  EXPECT_EQ(open_descriptor_count(), descriptors_before);
}

// Ctrl-C beyond the last stop ends the command-line tool at once, leaving its user data folder.
TEST(BrowserLaunch, ClearsAwayTheUserDataFolderOfAProcessThatEndedWithoutCleaningUp) {
  const fs::path temp = fs::temp_directory_path() / ("ferntrace-test-tmp-" + std::to_string(::getpid()));
  fs::create_directories(temp);
  // The name carries the id of a process that has already ended, so no running browser can own the
  // folder and the next launch is expected to remove it.
  const fs::path left = temp / ("ferntrace-chromium-" + std::to_string(test::pid_of_an_ended_process()) + "-Xy12Zw");
  fs::create_directories(left / "profile");
  std::ofstream(left / "chromium.log") << "left by a hard exit";
  {
    ScopedEnvironment variable("TMPDIR", temp.string());
    auto browser = Browser::launch();
    EXPECT_FALSE(fs::exists(left));
    // User data lies two levels down, as in temp/ferntrace-chromium-.../profile, so the second
    // parent is the temporary folder itself.
    EXPECT_EQ(test::user_data_dir_of(browser->process_id()).parent_path().parent_path(), temp);
    browser->close();
  }
  // Covers both the planted folder and the one this launch made.
  EXPECT_TRUE(fs::is_empty(temp));
  fs::remove_all(temp);
}

TEST(BrowserLaunch, AKilledBrowserLeavesNothingInTheTemporaryFolder) {
  const fs::path temp = fs::temp_directory_path() / ("ferntrace-test-tmp-" + std::to_string(::getpid()));
  fs::create_directories(temp);
  {
    ScopedEnvironment variable("TMPDIR", temp.string());
    auto browser = Browser::launch();
    // Chromium keeps a folder of its own there while it runs.
    const auto own_folder = [&] {
      for (const auto& entry : fs::directory_iterator(temp)) {
        if (entry.path().filename().string().starts_with("org.chromium.Chromium.")) return true;
      }
      return false;
    };
    // Without this folder in place, the emptiness check at the end would pass without testing
    // anything.
    ASSERT_TRUE(own_folder());
    // A killed Chromium cannot remove its own folder, so the cleanup has to come from the side
    // that launched it.
    ASSERT_TRUE(test::kill_and_wait_until_gone({browser->process_id()}));
    browser->close();
  }
  EXPECT_TRUE(fs::is_empty(temp));
  fs::remove_all(temp);
}

// Chromium is told the folder chosen, so it never meets the TMPDIR that could not be used.
TEST(BrowserLaunch, ATmpdirThatCannotHoldFoldersGivesWayToTmp) {
  const fs::path file = fs::temp_directory_path() / ("ferntrace-test-file-" + std::to_string(::getpid()));
  std::ofstream(file) << "not a folder";
  // Three unusable values: a path that does not exist, a regular file, and a relative path.
  for (const std::string& tmpdir :
       {std::string("/nonexistent/ferntrace-tmp"), file.string(), std::string("relative-tmp")}) {
    SCOPED_TRACE(tmpdir);
    ScopedEnvironment variable("TMPDIR", tmpdir);
    auto browser = Browser::launch();
    EXPECT_EQ(test::user_data_dir_of(browser->process_id()).parent_path().parent_path(), fs::path("/tmp"));
    std::ifstream environ_file("/proc/" + std::to_string(browser->process_id()) + "/environ", std::ios::binary);
    const std::string environment(std::istreambuf_iterator<char>(environ_file), {});
    // Entries in /proc/PID/environ end with a NUL byte. Searching for it as well makes the match
    // exact: "TMPDIR=/tmp/other" would not pass for "TMPDIR=/tmp".
    EXPECT_NE(environment.find(std::string("TMPDIR=/tmp") + '\0'), std::string::npos);
    EXPECT_EQ(environment.find("TMPDIR=" + tmpdir), std::string::npos);
    browser->close();
  }
  fs::remove(file);
}

TEST(BrowserLaunch, UsesTheChromiumInTheBrowsersFolderWhenOneIsNamed) {
  const fs::path folder = fs::temp_directory_path() / ("ferntrace-test-browsers-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  {
    ScopedEnvironment variable(BROWSERS_PATH_VARIABLE, folder.string());
    // The named folder exists but is still empty. The error has to mention it, which shows that
    // launch looked there and did not quietly use a Chromium from elsewhere.
    try {
      Browser::launch();
      ADD_FAILURE() << "launch without a chromium in the named folder succeeded";
    } catch (const BrowserError& error) {
      EXPECT_NE(std::string(error.what()).find(folder.string()), std::string::npos) << error.what();
    }

    // A "browser" that dies at once: its last error lines explain the failed launch.
    const fs::path fake = folder / "chromium";
    // The temporary stream closes at the end of this statement, so the script is complete and no
    // longer open for writing when launch runs it; Linux refuses to execute a file that is open
    // for writing.
    std::ofstream(fake) << "#!/bin/sh\necho 'first line' >&2\necho 'cannot open display' >&2\nexit 1\n";
    fs::permissions(fake, fs::perms::owner_all);
    try {
      Browser::launch({.timeout = milliseconds(20000)});
      ADD_FAILURE() << "launch of an exiting browser succeeded";
    } catch (const BrowserError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find("Chromium exited before it was ready."), std::string::npos) << message;
      EXPECT_NE(message.find("cannot open display"), std::string::npos) << message;
    }
  }
  fs::remove_all(folder);
}

TEST(BrowserLaunch, ABrowserKilledMidCallFailsThePendingCallAtOnce) {
  auto browser = Browser::launch();
  auto context = browser->new_context();
  auto page = context->new_page();
  const auto started = std::chrono::steady_clock::now();
  // The promise never settles, so the call can end through the browser's death or its own
  // 120-second deadline, and the elapsed time tells the two apart.
  auto pending =
      std::async(std::launch::async, [&] { return page->evaluate("new Promise(() => {})", milliseconds(120000)); });
  // Gives the call time to reach the browser, so that the kill hits it while it is pending.
  std::this_thread::sleep_for(milliseconds(300));
  ASSERT_EQ(::kill(browser->process_id(), SIGKILL), 0);
  try {
    // get() rethrows here what evaluate threw on the other thread.
    pending.get();
    ADD_FAILURE() << "a call on a killed browser returned";
  } catch (const BrowserError& error) {
    EXPECT_NE(std::string(error.what()).find("closed the DevTools connection"), std::string::npos) << error.what();
  }
  // Far below the call's own two-minute deadline.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
  // The page and context objects outlive the browser; using them afterwards must throw as well,
  // not hang.
  EXPECT_THROW(page->url(), BrowserError);
  EXPECT_THROW(context->new_page(), BrowserError);
}

TEST(BrowserLaunch, VisibleWindowUnderADisplay) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display to show a window on";
  test::LoopbackServer site;
  site.page("/", "<title>Visible</title><p>shown</p>");
  site.start();
  auto browser = Browser::launch({.headless = false, .slow_motion = milliseconds(20)});
  auto context = browser->new_context({.viewport = {900, 640}});
  auto page = context->new_page();
  page->navigate(site.url("/"), milliseconds(30000));
  EXPECT_EQ(page->text("p", milliseconds(5000)), "shown");
  // The page itself must see the requested 900 by 640 as its inner size, even though a visible
  // window adds its own frame around it.
  EXPECT_EQ(page->evaluate("[innerWidth, innerHeight]"), nlohmann::json::parse("[900, 640]"));
}

}  // namespace
}  // namespace ft::browser
