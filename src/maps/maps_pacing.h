#pragma once
#include <chrono>

namespace ft {

// The map run's fixed pacing. The defaults are the product's; tests and the CLI's loopback-only
// fast mode shrink them.
struct MapsPacing {
  std::chrono::milliseconds slow_motion{80};         // before every driver action
  std::chrono::milliseconds after_search{8000};      // after the search page loaded
  std::chrono::milliseconds after_listing{5000};     // after each detail page loaded
  std::chrono::milliseconds challenge_pause{60000};  // a verification challenge on the search page
  double random_delay_scale = 1.0;                   // applied to every random_delay

  // The same waits at one hundredth, for runs against a local test service.
  static MapsPacing fast() {
    return {std::chrono::milliseconds(1), std::chrono::milliseconds(80), std::chrono::milliseconds(50),
            std::chrono::milliseconds(600), 0.01};
  }
};

}  // namespace ft
