#pragma once
// The temporary files being written right now, so that a handler of SIGINT or SIGTERM can remove
// them before the process dies; a kill -9 leaves them to the next export's sweep.
#include <filesystem>

namespace ft {

// Returns a handle for untrack_temporary_output, or -1 when too many files are in flight (that
// one is then left to the sweep).
int track_temporary_output(const std::filesystem::path& path) noexcept;
void untrack_temporary_output(int handle) noexcept;

// Removes every tracked file. Async-signal-safe: it only reads atomics and calls unlink.
void remove_tracked_temporary_outputs() noexcept;

}  // namespace ft
