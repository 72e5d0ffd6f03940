#pragma once
// Texts kept in large shared blocks instead of one allocation each; a text once placed never
// moves, so views of it stay valid until the arena is cleared.
#include <cstddef>
#include <memory>
#include <vector>

namespace ft {

class TextArena {
 public:
  // Room for `size` bytes, to be filled by the caller.
  char* allocate(std::size_t size);
  // Bytes handed out so far.
  std::size_t size() const { return used_; }
  void clear();

 private:
  static constexpr std::size_t block_size = std::size_t(1) << 20;

  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t free_in_block_ = 0;  // room left at the end of the last ordinary block
  char* next_ = nullptr;
  std::size_t used_ = 0;
};

}  // namespace ft
