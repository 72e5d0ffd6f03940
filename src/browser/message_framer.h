#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace ft::browser {

// Splits the DevTools pipe's byte stream into messages: each message is one JSON text
// followed by a NUL byte. A read may end inside a message or hold several of them.
class MessageFramer {
 public:
  // Returns the messages completed by these bytes, in order; keeps any unfinished tail.
  std::vector<std::string> feed(std::string_view bytes);

 private:
  std::string partial_;
};

}  // namespace ft::browser
