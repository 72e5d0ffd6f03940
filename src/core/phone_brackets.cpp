/*
 * Copies a phone match while counting open brackets, so that unmatched closing ones can be left
 * out.
 */
#include "core/phone_brackets.h"

namespace ft {

std::string with_balanced_brackets(std::string_view text, std::string_view match) {
  const auto match_start = static_cast<std::size_t>(match.data() - text.data());
  std::string phone;
  int open_brackets = 0;
  // A missing bracket is found at npos, so "212) 555-0117" passes with 3 < npos.
  if (match_start > 0 && text[match_start - 1] == '(' && match.find(')') < match.find('(')) {
    phone.push_back('(');
    open_brackets = 1;
  }
  for (char c : match) {
    if (c == '(') ++open_brackets;
    if (c == ')') {
      if (open_brackets == 0) continue;
      --open_brackets;
    }
    phone.push_back(c);
  }
  return phone;
}

}  // namespace ft
