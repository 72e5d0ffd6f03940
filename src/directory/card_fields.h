#pragma once
// Contact details read from a directory listing's visible text.
#include <string>
#include <string_view>

namespace ft {

struct CardFields {
  std::string emails;   // up to five, lower-cased, joined by ", "
  std::string phones;   // up to five, joined by ", "
  std::string address;  // the first line that reads like a postal address, or empty
};

CardFields _extract_card_fields(std::string_view card_text, std::string_view name);

}  // namespace ft
