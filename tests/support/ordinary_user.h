#pragma once
#include <unistd.h>

#include <functional>
#include <string>

#include "support/run_in_child.h"

namespace ft::test {

// Root may write any file whatever its mode, so a read-only file or folder only refuses an
// ordinary user: as root, the body runs in a child process that has given up root (as "nobody").
// Returns the text the body produced.
inline std::string run_as_ordinary_user(const std::function<std::string()>& body) {
  if (geteuid() != 0) return body();
  return run_in_child([&] { return (setgid(65534) == 0 && setuid(65534) == 0) ? body() : "could not give up root"; });
}

}  // namespace ft::test
