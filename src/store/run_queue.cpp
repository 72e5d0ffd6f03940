/*
 * Gives each run kind its stored text, or "unknown" for a value outside the enum.
 */
#include "store/run_queue.h"

namespace ft {

std::string_view run_kind_name(RunKind kind) {
  switch (kind) {
    case RunKind::website_scan:
      return "website_scan";
    case RunKind::maps:
      return "maps";
  }
  return "unknown";
}

}  // namespace ft
