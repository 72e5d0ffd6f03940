#pragma once
// The packaged application carries its own Chromium build in browsers/ beside the executable.
#include <filesystem>

namespace ft {

// Points the browser driver at <application_dir>/browsers when that folder exists; otherwise the
// environment stays as it is. Call first thing in main, before any thread can start a browser.
void use_bundled_browsers(const std::filesystem::path& application_dir);

}  // namespace ft
