/*
 * Keeps the paths of temporary outputs in a fixed static table, so that a signal handler can walk
 * it without allocating or locking. A writer claims a slot, fills in its path and marks it ready;
 * untracking undoes both marks.
 */
#include "files/output_file_tracking.h"

#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>

namespace ft {

namespace {

constexpr int MOST_TRACKED = 16;

struct TrackedPath {
  std::atomic<bool> claimed{false};  // taken by a writer, path possibly not yet complete
  std::atomic<bool> ready{false};    // path complete; a handler may unlink it
  char path[PATH_MAX] = {};
};

TrackedPath tracked[MOST_TRACKED];

}  // namespace

int track_temporary_output(const std::filesystem::path& path) noexcept {
  const std::string& text = path.native();
  if (text.size() >= PATH_MAX) return -1;
  for (int handle = 0; handle < MOST_TRACKED; ++handle) {
    bool expected = false;
    // The exchange lets one writer win a free slot even when several try at once.
    if (!tracked[handle].claimed.compare_exchange_strong(expected, true)) continue;
    std::memcpy(tracked[handle].path, text.c_str(), text.size() + 1);
    // Set after the copy, so that a signal in the middle of it finds no half-written path.
    tracked[handle].ready.store(true);
    return handle;
  }
  return -1;
}

void untrack_temporary_output(int handle) noexcept {
  if (handle < 0 || handle >= MOST_TRACKED) return;
  // Cleared before the claim is released; otherwise a new writer could overwrite a path still
  // marked ready.
  tracked[handle].ready.store(false);
  tracked[handle].claimed.store(false);
}

void remove_tracked_temporary_outputs() noexcept {
  for (auto& entry : tracked) {
    if (entry.ready.load()) ::unlink(entry.path);
  }
}

}  // namespace ft
