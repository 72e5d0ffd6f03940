#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ft {

// Texts kept end to end in one buffer: a million short texts cost their characters and an offset
// each, not a string object and an allocation each.
class TextTable {
 public:
  std::size_t add(std::string_view text) {
    characters_ += text;
    ends_.push_back(characters_.size());
    return ends_.size() - 1;
  }
  std::size_t size() const { return ends_.size(); }
  std::string_view operator[](std::size_t index) const {
    const std::size_t start = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(characters_).substr(start, ends_[index] - start);
  }

 private:
  std::string characters_;
  std::vector<std::size_t> ends_;
};

}  // namespace ft
