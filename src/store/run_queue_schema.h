#pragma once
#include <array>

namespace ft {

// The queue tables beside the four result tables, which they leave as they are, so a store that
// holds runs is still read by versions that know nothing of them. Each is created when missing:
// an older store gains them when it is opened for writing.
extern const std::array<const char*, 4> CREATE_RUN_QUEUE_STATEMENTS;

}  // namespace ft
