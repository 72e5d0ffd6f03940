#include "app/bundled_browsers.h"

#include <stdlib.h>

#include <system_error>

#include "browser/chromium_process.h"

namespace ft {

void use_bundled_browsers(const std::filesystem::path& application_dir) {
  const auto folder = application_dir / "browsers";
  std::error_code unreadable;
  if (!std::filesystem::is_directory(folder, unreadable)) return;
  // setenv is safe here only because no other thread exists yet.
  ::setenv(browser::BROWSERS_PATH_VARIABLE, folder.c_str(), 1);
}

}  // namespace ft
