#include "ui/text_arena.h"

namespace ft {

char* TextArena::allocate(std::size_t size) {
  used_ += size;
  if (size > block_size / 4) {
    // A large text gets a block of its own, so that it does not waste the rest of a shared one.
    return blocks_.emplace_back(std::make_unique_for_overwrite<char[]>(size)).get();
  }
  if (size > free_in_block_) {
    next_ = blocks_.emplace_back(std::make_unique_for_overwrite<char[]>(block_size)).get();
    free_in_block_ = block_size;
  }
  char* place = next_;
  next_ += size;
  free_in_block_ -= size;
  return place;
}

void TextArena::clear() {
  blocks_.clear();
  free_in_block_ = 0;
  next_ = nullptr;
  used_ = 0;
}

}  // namespace ft
