#pragma once
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace ft::browser {

// One message from the DevTools pipe, as far as it could be read.
struct DevtoolsMessage {
  nlohmann::json value;  // discarded when the text is not JSON
  // Only for unreadable text: why, and the reply's id when it came before the fault.
  std::string fault;
  std::optional<long> id;
};

// Chromium escapes every UTF-16 code unit outside ASCII, so page text holding a lone surrogate
// arrives as "\ud800", which a strict JSON reader refuses. Rewrites each escape of a lone
// surrogate as "\ufffd" (U+FFFD) in place; escapes of surrogate pairs stay as they are.
void replace_lone_surrogate_escapes(std::string& json_text);

// Parses a message after replacing its lone surrogates.
DevtoolsMessage read_devtools_message(std::string text);

}  // namespace ft::browser
