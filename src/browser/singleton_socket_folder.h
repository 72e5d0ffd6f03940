#pragma once
// Chromium keeps the socket by which a second start would find a running browser in a folder of
// its own, $TMPDIR/org.chromium.Chromium.XXXXXX, named by the SingletonSocket link in the profile.
// A browser that is killed leaves that folder behind.
#include <filesystem>

namespace ft::browser {

// Removes the socket folder the profile's link names, once the profile's browser is gone: only a
// real folder of this user, named as Chromium names it, right inside temp_dir.
void remove_singleton_socket_folder(const std::filesystem::path& profile, const std::filesystem::path& temp_dir);

}  // namespace ft::browser
