/*
 * Files row numbers in an open-addressed table, probing slot by slot from where the hash points.
 * Insertion resizes first, so every probe ends at an empty slot; resizing also drops erased slots.
 */
#include "ui/row_key_index.h"

#include <utility>

namespace ft {

void RowKeyIndex::insert(std::size_t key_hash, int row) {
  if ((filled_ + 1) * 2 > slots_.size()) {
    // With eight live rows in 16 slots, the ninth needs 18, over half of 32, so the table grows to
    // 64.
    std::size_t slot_count = 16;
    while ((live_ + 1) * 2 > slot_count / 2) slot_count *= 2;  // room to grow before the next resize
    resize(slot_count);
  }
  place({short_hash(key_hash), std::int32_t(row)});
  ++live_;
  ++filled_;
}

void RowKeyIndex::erase(std::size_t key_hash, int row) {
  if (slots_.empty()) return;
  const std::uint32_t hash = short_hash(key_hash);
  for (std::size_t at = hash & mask(); slots_[at].row != EMPTY; at = (at + 1) & mask()) {
    if (slots_[at].row == row && slots_[at].hash == hash) {
      // An empty slot here would end probes before rows placed further along.
      slots_[at].row = ERASED;
      --live_;
      return;
    }
  }
}

void RowKeyIndex::clear() {
  slots_ = {};
  live_ = 0;
  filled_ = 0;
}

void RowKeyIndex::place(Slot slot) {
  std::size_t at = slot.hash & mask();
  while (slots_[at].row != EMPTY) at = (at + 1) & mask();
  slots_[at] = slot;
}

void RowKeyIndex::resize(std::size_t slot_count) {
  std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slot_count));
  for (const Slot& slot : old) {
    if (slot.row >= 0) place(slot);
  }
  filled_ = live_;
}

}  // namespace ft
