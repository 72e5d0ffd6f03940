/*
 * Puts an obstacle where the data folder or database belongs and checks that opening the main
 * window returns null and explains itself in a box. Each test prepares the folder under base_dir()
 * first, because the failure has to happen while the window is being opened.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "support/ordinary_user.h"
#include "window_fixture.h"

namespace ft::test {
namespace {

using StartUpFailure = WindowTest;

// The stream is a temporary, so the file is written and closed by the end of the statement and can
// be opened by the next call.
void write_file(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

TEST_F(StartUpFailure, ADataPathThatIsAFileStopsWithAnErrorBox) {
  write_file(base_dir() / "data", "in the way");
  EXPECT_EQ(open_main_window(DataLocation::beside(base_dir()), FT_ASSETS_DIR, desktop_), nullptr);
  ASSERT_EQ(desktop_.boxes.size(), 1u);
  EXPECT_EQ(desktop_.last_box().kind, "critical");
  EXPECT_EQ(desktop_.last_box().title, "Ferntrace cannot start");
  EXPECT_TRUE(desktop_.last_box().text.contains(QString::fromStdString((base_dir() / "data").string())));
  EXPECT_TRUE(desktop_.last_box().text.contains("start Ferntrace again"));
}

TEST_F(StartUpFailure, AFileThatIsNotADatabaseStopsWithAnErrorBoxAndIsKept) {
  std::filesystem::create_directory(base_dir() / "data");
  // Text without an SQLite header, which must be refused and then found unchanged.
  const std::string junk(4096, 'x');
  write_file(base_dir() / "data" / "leads.db", junk);
  EXPECT_EQ(open_main_window(DataLocation::beside(base_dir()), FT_ASSETS_DIR, desktop_), nullptr);
  ASSERT_EQ(desktop_.boxes.size(), 1u);
  EXPECT_EQ(desktop_.last_box().title, "Ferntrace cannot start");
  EXPECT_TRUE(desktop_.last_box().text.startsWith("Ferntrace could not open its database "));
  EXPECT_TRUE(desktop_.last_box().text.contains("move it to another folder"));
  std::ifstream kept(base_dir() / "data" / "leads.db");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), junk);
}

TEST_F(StartUpFailure, AReadOnlyFolderWithoutAStoreStopsWithAnErrorBox) {
  using std::filesystem::perms;
  // Others may list and enter the folder but not write to it. The base folder gets these rights
  // last, after the folders inside it exist.
  const auto readable = perms::owner_all | perms::others_read | perms::others_exec;
  for (const char* folder : {"data", "exports"}) {
    std::filesystem::create_directory(base_dir() / folder);
    std::filesystem::permissions(base_dir() / folder, readable);
  }
  std::filesystem::permissions(base_dir(), readable);
  // data/ exists but cannot be written by an ordinary user, so the store cannot be created.
  const std::string outcome = run_as_ordinary_user([this] {
    // The check runs with its own desktop and returns one text, with title and message joined by a
    // bar.
    ScriptedDesktop desktop;
    const bool opened = open_main_window(DataLocation::beside(base_dir()), FT_ASSETS_DIR, desktop) != nullptr;
    if (opened) return std::string("opened");
    // The first 37 characters are exactly "Ferntrace could not open its database", which leaves
    // out the part that varies.
    return desktop.last_box().title.toStdString() + "|" + desktop.last_box().text.left(37).toStdString();
  });
  EXPECT_EQ(outcome, "Ferntrace cannot start|Ferntrace could not open its database");
}

}  // namespace
}  // namespace ft::test
