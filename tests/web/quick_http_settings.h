#pragma once
// Short time limits for pages served on loopback, so a failing case ends quickly.
#include <chrono>

#include "web/http_client.h"

namespace ft::test {

inline HttpSettings quick_http_settings() {
  using namespace std::chrono_literals;
  HttpSettings settings;
  settings.connect_timeout = 2s;
  settings.read_timeout = 1s;
  settings.max_redirects = 5;
  return settings;
}

}  // namespace ft::test
