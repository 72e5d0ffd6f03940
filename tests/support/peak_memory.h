#pragma once
// The most memory this process has held at any moment so far.
#include <sys/resource.h>

#include <cstddef>

namespace ft::test {

inline std::size_t peak_resident_mebibytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::size_t>(usage.ru_maxrss) / 1024;  // ru_maxrss is in KiB on Linux
}

}  // namespace ft::test
