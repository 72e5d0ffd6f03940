#pragma once
#include <array>
#include <chrono>
#include <cstddef>

namespace ft::browser {

// Pauses between the tries of a polling wait (the first try runs at once): quick at first,
// then every half second.
class PollSchedule {
 public:
  std::chrono::milliseconds next() {
    static constexpr std::array<int, 5> STEPS{20, 50, 100, 100, 500};
    const int step = STEPS[index_ < STEPS.size() ? index_ : STEPS.size() - 1];
    ++index_;
    return std::chrono::milliseconds(step);
  }

 private:
  std::size_t index_ = 0;
};

}  // namespace ft::browser
