#pragma once
#include <string>

namespace ft {

// The directory extractor's user agent: sent with the robots.txt request, matched against robots
// groups, and presented by the headless browser on directory pages.
extern const std::string USER_AGENT;

}  // namespace ft
