// The DevTools pipe's framing and message reading. The first two bytes seed the places where the
// rest of the input, the byte stream, is cut into reads. Whatever the cuts, the framer gives the
// same messages as when the stream comes in one read, none holding a NUL, and together with the
// unfinished tail they hold every byte but the NULs. Each message reads either as JSON or as a
// fault that says where, and never throws.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "browser/devtools_message.h"
#include "browser/message_framer.h"
#include "core/utf8.h"
#include "fuzz_check.h"

namespace {

// Read lengths from a small deterministic generator: 1 to 64 bytes, so that cuts fall inside
// escapes, characters and NUL runs alike.
std::vector<std::string> reads_of(std::string_view stream, std::uint16_t seed) {
  std::vector<std::string> reads;
  std::uint32_t state = seed * 2654435761u + 1;
  while (!stream.empty()) {
    state = state * 1664525u + 1013904223u;
    const std::size_t length = std::min<std::size_t>(stream.size(), 1 + (state >> 26));
    reads.emplace_back(stream.substr(0, length));
    stream.remove_prefix(length);
  }
  return reads;
}

// Whether every key and text in the value is valid UTF-8; walked with a list of its own, since
// messages may nest far deeper than a stack goes.
bool holds_valid_utf8(const nlohmann::json& value) {
  std::vector<const nlohmann::json*> pending{&value};
  while (!pending.empty()) {
    const nlohmann::json& item = *pending.back();
    pending.pop_back();
    if (item.is_string() && !ft::is_valid_utf8(item.get_ref<const std::string&>())) return false;
    if (item.is_object()) {
      for (auto member = item.begin(); member != item.end(); ++member) {
        if (!ft::is_valid_utf8(member.key())) return false;
        pending.push_back(&member.value());
      }
    } else if (item.is_array()) {
      for (const auto& member : item) pending.push_back(&member);
    }
  }
  return true;
}

void check_message(const std::string& text) {
  const ft::browser::DevtoolsMessage message = ft::browser::read_devtools_message(text);
  if (message.value.is_discarded()) {
    FT_FUZZ_CHECK(message.fault.starts_with("malformed JSON at byte "), "an unreadable message says where");
  } else {
    FT_FUZZ_CHECK(message.fault.empty() && !message.id, "a readable message has no fault");
    FT_FUZZ_CHECK(holds_valid_utf8(message.value), "a message read holds valid UTF-8 text");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto seed = static_cast<std::uint16_t>(data[0] | data[1] << 8);
  const std::string_view stream(reinterpret_cast<const char*>(data + 2), size - 2);

  ft::browser::MessageFramer whole;
  const std::vector<std::string> expected = whole.feed(stream);

  ft::browser::MessageFramer framer;
  std::vector<std::string> framed;
  for (const auto& read : reads_of(stream, seed)) {
    for (auto& message : framer.feed(read)) framed.push_back(std::move(message));
  }
  FT_FUZZ_CHECK(framed == expected, "the messages do not depend on where the reads end");

  std::size_t framed_bytes = 0;
  for (const auto& message : framed) {
    FT_FUZZ_CHECK(message.find('\0') == std::string::npos, "no message holds a NUL");
    framed_bytes += message.size() + 1;
    check_message(message);
  }
  FT_FUZZ_CHECK(framed_bytes <= stream.size(), "the messages are no larger than the stream");
  // The unfinished tail stays for the next read: a NUL completes it as one more message.
  const std::vector<std::string> rest = framer.feed(std::string_view("\0", 1));
  FT_FUZZ_CHECK(rest.size() == 1 && framed_bytes + rest[0].size() == stream.size(),
                "the tail holds every byte after the last NUL");
  return 0;
}
