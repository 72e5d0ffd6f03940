#pragma once
// Where the browser's throw-away folders go: the folder TMPDIR names, as for every program, when
// it can hold them, else /tmp.
#include <filesystem>

namespace ft::browser {

// $TMPDIR when it names, by an absolute path, a folder this user may write in; else /tmp.
// Throws BrowserError naming TMPDIR, its value and what is wrong with it when /tmp cannot be
// used either.
std::filesystem::path browser_temp_directory();

// The same choice for a value of TMPDIR (null when it is not set) and a fall-back folder.
std::filesystem::path _choose_temp_directory(const char* tmpdir, const std::filesystem::path& fallback);

}  // namespace ft::browser
