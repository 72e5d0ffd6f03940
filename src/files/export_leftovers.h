#pragma once
// Temporary files of exports that died before they could remove them (a kill -9, a power cut):
// each can be as large as the whole table, and no one else ever removes them.
#include <filesystem>

namespace ft {

// Removes from `folder` the temporary files of exports (".PREFIX_YYYYmmdd_HHMMSS[_N].csv|xlsx.DIGITS.tmp")
// that are older than this moment and that no live export holds (see OutputFile's lock). Leaves
// every other file alone and never fails: what cannot be removed stays for a later sweep.
void remove_stale_temporary_exports(const std::filesystem::path& folder) noexcept;

}  // namespace ft
