#pragma once
#include <string>
#include <string_view>

namespace ft {

// Replaces every HTML character reference by its character, as the HTML standard's tokenizer
// does in text: named references by the longest name of the standard's table (the few legacy
// names also without the closing ";"), decimal and hexadecimal references with or without ";",
// and the standard's numeric replacements (0, surrogates and values above U+10FFFF become
// U+FFFD; 0x80 to 0x9F are read as Windows-1252). Anything that is not a reference stays.
std::string decode_html_references(std::string_view text);

// The markup with every numeric reference to a value past U+10FFFF written as "&#xFFFD;", the
// character such a reference stands for; everything else stays. Gumbo's own arithmetic wraps
// around on such values and yields stray bytes or a wrong character.
std::string with_numeric_references_in_range(std::string_view markup);

}  // namespace ft
