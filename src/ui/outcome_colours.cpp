#include "ui/outcome_colours.h"

#include <array>
#include <utility>

#include "store/row_outcome.h"

namespace ft {

namespace {

using namespace outcome_text;

// Green for contacts found, amber for a part, grey for none, red for a failure.
const std::array<std::pair<std::string_view, QColor>, 8> BACKGROUNDS{{
    {FOUND_EMAIL, QColor(0xcf, 0xee, 0xd6)},
    {ENRICHED, QColor(0xcf, 0xee, 0xd6)},
    {PHONE_ONLY, QColor(0xfd, 0xed, 0xbf)},
    {SAVED, QColor(0xdc, 0xe8, 0xf7)},
    {NOTHING_FOUND, QColor(0xe4, 0xe4, 0xe4)},
    {STOPPED, QColor(0xe4, 0xe4, 0xe4)},
    {FAILED, QColor(0xf8, 0xd0, 0xcd)},
    {NOT_SAVED, QColor(0xf8, 0xd0, 0xcd)},
}};

}  // namespace

std::optional<QColor> outcome_background(std::string_view outcome) {
  for (const auto& [text, colour] : BACKGROUNDS) {
    if (text == outcome) return colour;
  }
  return std::nullopt;
}

QColor outcome_text_colour() { return QColor(0x1f, 0x23, 0x28); }

}  // namespace ft
