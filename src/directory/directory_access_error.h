#pragma once
#include <stdexcept>

namespace ft {

// A directory page that may not be harvested or yields no listings. The directory job tells it
// apart from other failures and reports the scan as not started; the message is the operator's.
class DirectoryAccessError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace ft
