#include "ui/text_arena.h"

#include <sys/mman.h>

#include <new>

namespace ft {

TextArena::Block TextArena::new_block(std::size_t size, std::size_t alignment) {
  auto* block = static_cast<char*>(std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment));
  if (!block) throw std::bad_alloc();
  // Only a hint: without huge pages the block is mapped page by page as usual.
  if (alignment == BLOCK_SIZE) madvise(block, size, MADV_HUGEPAGE);
  return Block(block);
}

char* TextArena::allocate(std::size_t size) {
  used_ += size;
  if (size > BLOCK_SIZE / 4) {
    // A large text gets a block of its own, so that it does not waste the rest of a shared one.
    return blocks_.emplace_back(new_block(size, alignof(std::max_align_t))).get();
  }
  if (size > free_in_block_) {
    next_ = blocks_.emplace_back(new_block(BLOCK_SIZE, BLOCK_SIZE)).get();
    free_in_block_ = BLOCK_SIZE;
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
