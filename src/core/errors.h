#pragma once
#include <stdexcept>

namespace ft {

// Input the operator gave that cannot be used; the message is shown unchanged.
class InvalidArgument : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace ft
