#pragma once
// Which results-page address a directory scan starts from, as the tab's Start button and the
// command line choose it.
#include <string>
#include <string_view>

namespace ft {

// The data key of the "Custom URL" choice; every other key names a catalogue provider.
inline constexpr std::string_view CUSTOM_DIRECTORY_KEY = "custom";

// For the custom choice, the pasted address with surrounding whitespace removed; for a
// catalogue provider, the address built anew from the provider, country and keyword. Throws
// InvalidArgument with the builder's message for a selection it does not support. Empty text
// means that no address was pasted.
std::string directory_scan_address(std::string_view provider_key, std::string_view country, std::string_view keyword,
                                   std::string_view pasted_url);

}  // namespace ft
