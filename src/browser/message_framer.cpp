/*
 * Cuts a byte stream at NUL bytes and carries an unfinished message over to the next call.
 */
#include "browser/message_framer.h"

namespace ft::browser {

std::vector<std::string> MessageFramer::feed(std::string_view bytes) {
  std::vector<std::string> complete;
  while (!bytes.empty()) {
    const auto end = bytes.find('\0');
    if (end == std::string_view::npos) {
      partial_.append(bytes);
      break;
    }
    partial_.append(bytes.substr(0, end));
    complete.push_back(std::move(partial_));
    // A moved-from string has an unspecified value, so it is emptied explicitly.
    partial_.clear();
    bytes.remove_prefix(end + 1);
  }
  return complete;
}

}  // namespace ft::browser
