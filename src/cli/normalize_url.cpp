// normalize-url: the website address normalisation, one line out for every address in.
#include <iostream>
#include <string>

#include "cli/command.h"
#include "core/url_normalization.h"

namespace ft::cli {
namespace {

int run_normalize_url(const Args& args) {
  // Addresses given as arguments take precedence, and standard input is then not read at all.
  if (!args.positional.empty()) {
    for (const std::string& url : args.positional) std::cout << normalize_url(url) << '\n';
  } else {
    // getline also delivers a last line that lacks a newline, so that address is not lost.
    std::string line;
    while (std::getline(std::cin, line)) std::cout << normalize_url(line) << '\n';
  }
  // Flushing before the test brings a failed write to light in time for the exit status.
  std::cout.flush();
  return std::cout ? 0 : 1;
}

const Registration NORMALIZE_URL_COMMAND{Command{
    "normalize-url",
    "normalize-url [URL...]",
    "Print the normalised form of each website address (or of each line of standard input); "
    "an empty line for an invalid address.",
    {},
    run_normalize_url,
}};

}  // namespace
}  // namespace ft::cli
