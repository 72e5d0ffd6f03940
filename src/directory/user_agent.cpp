/*
 * Joins a browser-style prefix, the extractor's own product token and the operator's mail address
 * into one string.
 */
#include "directory/user_agent.h"

#include "ferntrace/settings.h"

namespace ft {

const std::string USER_AGENT =
    std::string("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Chrome/126 Safari/537.36 ") +
    "TallowfenDirectoryExtractor/1.0" + " (+mailto:" + settings::OPERATOR_EMAIL + ")";

}  // namespace ft
