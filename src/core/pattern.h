#pragma once
// A PCRE2 regular expression compiled once (UTF, Unicode classes for \w \d \s \b, JIT) and
// shared read-only between threads; every match call brings its own match data.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pcre2_real_code_8;

namespace ft {

class Pattern {
 public:
  // Throws std::invalid_argument when the expression does not compile.
  explicit Pattern(std::string_view expression, bool caseless = false);
  ~Pattern();
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;

  // The whole match and every group of one match, as views into the subject; a group that did
  // not take part is empty.
  using Groups = std::vector<std::string_view>;

  // Visits every leftmost, non-overlapping match in order. Invalid UTF-8 in the subject is
  // tolerated: no match covers it. Where the pattern runs out of its matching budget on a stretch
  // of text, the matches before and after that stretch are still found.
  void for_each_match(std::string_view subject, const std::function<void(const Groups&)>& visit) const;

  // The first match, if any.
  std::optional<Groups> find_first(std::string_view subject) const;

  // The whole text of every match, in the order of for_each_match.
  std::vector<std::string_view> find_all(std::string_view subject) const;

  // Whether the expression matches the subject from its first to its last character; false when
  // the matching budget runs out before that is known.
  bool matches_whole(std::string_view subject) const;

  // The subject with every match replaced by the replacement text, taken literally.
  std::string replace_all(std::string_view subject, std::string_view replacement) const;

 private:
  pcre2_real_code_8* code_ = nullptr;
  pcre2_real_code_8* whole_code_ = nullptr;  // the same expression anchored at both ends
};

}  // namespace ft
