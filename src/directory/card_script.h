#pragma once
#include <string_view>

namespace ft {

// The in-page card script (extract_directory_cards.js, embedded at build time): a function of no
// arguments that returns the candidate payload of the page it runs in.
extern const std::string_view EXTRACT_DIRECTORY_CARDS_JS;

}  // namespace ft
