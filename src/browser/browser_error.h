#pragma once
#include <stdexcept>

namespace ft {

// Any failure of the Chromium driver: launch, protocol, time-out, crash, script exception.
// The message names what was attempted and, for time-outs, the deadline that ran out.
class BrowserError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A deadline ran out before Chromium answered.
class BrowserTimeout : public BrowserError {
 public:
  using BrowserError::BrowserError;
};

}  // namespace ft
