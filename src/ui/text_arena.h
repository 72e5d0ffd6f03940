#pragma once
// Texts kept in large shared blocks instead of one allocation each; a text once placed never
// moves, so views of it stay valid until the arena is cleared.
#include <cstddef>
#include <cstdlib>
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
  // The size of a huge page, so that a block may be mapped with one page fault instead of 512.
  static constexpr std::size_t BLOCK_SIZE = std::size_t(2) << 20;
  struct FreeBlock {
    void operator()(char* block) const { std::free(block); }
  };
  using Block = std::unique_ptr<char[], FreeBlock>;
  static Block new_block(std::size_t size, std::size_t alignment);

  std::vector<Block> blocks_;
  std::size_t free_in_block_ = 0;  // room left at the end of the last ordinary block
  char* next_ = nullptr;
  std::size_t used_ = 0;
};

}  // namespace ft
