#include "browser/temp_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "browser/browser_error.h"

namespace ft::browser {
namespace {

// Why the folder cannot hold temporary folders, or nothing when it can.
std::optional<std::string> unusable_because(const std::filesystem::path& folder) {
  if (!folder.is_absolute()) return "it is not an absolute path";
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0) return std::strerror(errno);
  if (!S_ISDIR(status.st_mode)) return "it is not a folder";
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    return std::string("it cannot be written in: ") + std::strerror(errno);
  return std::nullopt;
}

}  // namespace

std::filesystem::path browser_temp_directory() { return _choose_temp_directory(std::getenv("TMPDIR"), "/tmp"); }

std::filesystem::path _choose_temp_directory(const char* tmpdir, const std::filesystem::path& fallback) {
  const bool tmpdir_set = tmpdir != nullptr && *tmpdir != '\0';
  const auto tmpdir_problem = tmpdir_set ? unusable_because(tmpdir) : std::nullopt;
  if (tmpdir_set && !tmpdir_problem) return tmpdir;
  const auto fallback_problem = unusable_because(fallback);
  if (!fallback_problem) return fallback;
  const std::string advice = ". Set TMPDIR to a folder you may write in.";
  if (!tmpdir_set) {
    throw BrowserError("The temporary folder " + fallback.string() + " cannot be used (" + *fallback_problem + ")" +
                       advice);
  }
  throw BrowserError(std::string("TMPDIR names ") + tmpdir + ", which cannot hold temporary folders (" +
                     *tmpdir_problem + "), and the temporary folder " + fallback.string() + " cannot be used either (" +
                     *fallback_problem + ")" + advice);
}

}  // namespace ft::browser
