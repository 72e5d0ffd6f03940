#pragma once
// Row numbers filed by the hash of their key cells, in one flat table with no allocation per
// row. Equal hashes do not mean equal keys: the caller compares the cells of each row it is shown.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ft {

class RowKeyIndex {
 public:
  void insert(std::size_t key_hash, int row);
  void erase(std::size_t key_hash, int row);
  void clear();

  // Calls visit(row) for every row filed under the hash, in no particular order.
  template <class Visit>
  void for_each_row(std::size_t key_hash, Visit visit) const {
    if (slots_.empty()) return;
    const std::uint32_t hash = short_hash(key_hash);
    for (std::size_t at = hash & mask(); slots_[at].row != EMPTY; at = (at + 1) & mask()) {
      if (slots_[at].row >= 0 && slots_[at].hash == hash) visit(int(slots_[at].row));
    }
  }

 private:
  static constexpr std::int32_t EMPTY = -1;
  static constexpr std::int32_t ERASED = -2;
  struct Slot {
    std::uint32_t hash = 0;
    std::int32_t row = EMPTY;
  };
  static std::uint32_t short_hash(std::size_t key_hash) {
    return std::uint32_t(key_hash ^ (std::uint64_t(key_hash) >> 32));
  }
  std::size_t mask() const { return slots_.size() - 1; }
  void place(Slot slot);
  void resize(std::size_t slot_count);

  std::vector<Slot> slots_;  // a power of two in size, at most half filled (erased slots count)
  std::size_t live_ = 0;
  std::size_t filled_ = 0;
};

}  // namespace ft
