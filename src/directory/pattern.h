#pragma once
// A compiled PCRE2 pattern with Unicode classes (UTF + UCP), as the listing-text rules need.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ft::directory_text {

class Pattern {
 public:
  // Throws std::logic_error when the pattern does not compile (a fault in the program).
  explicit Pattern(std::string_view pattern, bool caseless = false);
  ~Pattern();
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;

  // Every non-overlapping match, left to right. `subject` must be valid UTF-8.
  std::vector<std::string_view> find_all(std::string_view subject) const;
  bool search(std::string_view subject) const;
  bool matches_whole(std::string_view subject) const;

 private:
  struct Compiled;
  std::unique_ptr<Compiled> compiled_;
};

}  // namespace ft::directory_text
