#pragma once
// The robots.txt gate in front of every directory page: one plain request for the origin's
// robots.txt, judged strictly (only a missing file means "no restrictions").
#include <chrono>
#include <string>
#include <string_view>

namespace ft {

struct RobotsVerdict {
  bool allowed = false;
  std::string reason;
};

struct RobotsFetchProfile {
  std::chrono::milliseconds connect_timeout{5000};
  std::chrono::milliseconds read_timeout{12000};  // longest silence while waiting for the answer's bytes
};

// `url` is an absolute http(s) page address that passed normalize_url. Never throws for network
// trouble: every failure is a refusing verdict with its reason.
RobotsVerdict check_robots(std::string_view url, const RobotsFetchProfile& profile = {});

}  // namespace ft
