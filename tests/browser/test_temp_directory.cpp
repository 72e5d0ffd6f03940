/*
 * Checks the choice of the folder for the browser's temporary files: the TMPDIR value if it can
 * hold folders, otherwise the fallback. If neither works, a BrowserError has to explain both
 * faults. The value is passed in as an argument, so the tests leave the real environment alone.
 */
#include "browser/temp_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "browser/browser_error.h"
#include "support/temp_folder.h"

namespace ft::browser {
namespace {

namespace fs = std::filesystem;

TEST(BrowserTempDirectory, TmpdirWhenItCanHoldFoldersElseTheFallBack) {
  test::TempFolder temp;
  fs::create_directory(temp / "tmp");
  fs::create_directory(temp / "fallback");
  std::ofstream(temp / "a-file") << "not a folder";
  const fs::path fallback = temp / "fallback";
  struct Case {
    const char* name;
    std::optional<std::string> tmpdir;
    fs::path chosen;
  };
  // The relative "tmp" is refused although a folder of that name exists under temp, because only
  // absolute paths are accepted.
  const Case cases[] = {
      {"not set", std::nullopt, fallback},
      {"empty", "", fallback},
      {"a folder", (temp / "tmp").string(), temp / "tmp"},
      {"nothing there", (temp / "missing").string(), fallback},
      {"a file", (temp / "a-file").string(), fallback},
      {"a relative path", "tmp", fallback},
  };
  for (const Case& c : cases) {
    // A null pointer stands for an unset variable, which is distinct from an empty one but leads
    // to the same fallback.
    EXPECT_EQ(_choose_temp_directory(c.tmpdir ? c.tmpdir->c_str() : nullptr, fallback), c.chosen) << c.name;
  }
}

TEST(BrowserTempDirectory, NamesTheVariableThePathAndTheFaultWhenNothingCanBeUsed) {
  test::TempFolder temp;
  std::ofstream(temp / "a-file") << "not a folder";
  struct Case {
    const char* name;
    std::optional<std::string> tmpdir;
    std::string message;
  };
  const std::string missing = (temp / "missing").string();
  const std::string fallback = (temp / "no-fallback").string();
  // Shared by the cases in which TMPDIR was tried first, hence "either". The unset case has one
  // fault only and words its own sentence.
  const std::string fallback_fault = "the temporary folder " + fallback +
                                     " cannot be used either (No such file or directory). Set TMPDIR to a folder you "
                                     "may write in.";
  const Case cases[] = {
      {"nothing there", missing,
       "TMPDIR names " + missing + ", which cannot hold temporary folders (No such file or directory), and " +
           fallback_fault},
      {"a file", (temp / "a-file").string(),
       "TMPDIR names " + (temp / "a-file").string() +
           ", which cannot hold temporary folders (it is not a folder), and " + fallback_fault},
      {"a relative path", "tmp",
       "TMPDIR names tmp, which cannot hold temporary folders (it is not an absolute path), and " + fallback_fault},
      {"not set", std::nullopt,
       "The temporary folder " + fallback +
           " cannot be used (No such file or directory). Set TMPDIR to a folder you may write in."},
  };
  for (const Case& c : cases) {
    try {
      _choose_temp_directory(c.tmpdir ? c.tmpdir->c_str() : nullptr, fallback);
      // Reached only if no exception was thrown, so a silent choice counts as a failure.
      ADD_FAILURE() << c.name << ": a folder was chosen";
    } catch (const BrowserError& error) {
      // The right side is a std::string, so the texts are compared, not the pointers.
      EXPECT_EQ(error.what(), c.message) << c.name;
    }
  }
}

}  // namespace
}  // namespace ft::browser
