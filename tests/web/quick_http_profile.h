#pragma once
// Short time limits for pages served on loopback, so a failing case ends quickly.
#include <chrono>

#include "web/http_client.h"

namespace ft::test {

inline HttpProfile quick_profile() {
  using namespace std::chrono_literals;
  HttpProfile profile;
  profile.connect_timeout = 2s;
  profile.read_timeout = 1s;
  profile.max_redirects = 5;
  return profile;
}

}  // namespace ft::test
