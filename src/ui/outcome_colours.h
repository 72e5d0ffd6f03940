#pragma once
// The colour behind each outcome in a result table. The outcome's words are the cell's text, so
// the colour only helps the eye; dark text reads on each of these light backgrounds.
#include <QColor>
#include <optional>
#include <string_view>

namespace ft {

// No colour for a text that is not an outcome.
std::optional<QColor> outcome_background(std::string_view outcome);

QColor outcome_text_colour();

}  // namespace ft
