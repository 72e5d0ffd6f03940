/*
 * Turns the command line into one call of a registered subcommand, and its result into the exit
 * status. The first word is looked up in commands(); parse() splits the rest by that command's
 * option list and the run function gets the outcome. Help and version requests are answered before
 * any parsing. Refused input ends with 2, any other standard exception with 1, and otherwise the
 * number from run is returned.
 */
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "core/errors.h"
#include "ferntrace/version.h"
#include "files/file_error.h"

namespace {

using ft::cli::Args;
using ft::cli::Command;
using ft::cli::UsageError;

void print_overview(std::ostream& out) {
  out << "usage: ferntrace-cli SUBCOMMAND [ARGS...]\n"
         "       ferntrace-cli SUBCOMMAND --help\n"
         "       ferntrace-cli --version\n\nSubcommands:\n";
  for (const auto& [name, command] : ft::cli::commands()) {
    // Pads names to a column of 22: "export" gets 16 spaces, and a name of 22 letters or more
    // still gets one.
    out << "  " << name << std::string(name.size() < 22 ? 22 - name.size() : 1, ' ') << command.summary << "\n";
  }
}

void print_usage(const Command& command, std::ostream& out) {
  out << "usage: ferntrace-cli " << command.usage << "\n";
  if (!command.summary.empty()) out << "\n" << command.summary << "\n";
}

Args parse(const Command& command, const std::vector<std::string>& words) {
  Args args;
  bool options_ended = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // Only words starting with two dashes are options, so "-" and "-5" are positional, as is
    // everything after a bare "--".
    if (options_ended || word == "-" || word.rfind("--", 0) != 0) {
      args.positional.push_back(word);
      continue;
    }
    if (word == "--") {
      options_ended = true;
      continue;
    }
    std::string name = word.substr(2);
    std::string inline_value;
    bool has_inline_value = false;
    // Splits at the first "=", so --base=a=b gives the value "a=b".
    if (auto eq = name.find('='); eq != std::string::npos) {
      inline_value = name.substr(eq + 1);
      name = name.substr(0, eq);
      has_inline_value = true;
    }
    auto option = std::find_if(command.options.begin(), command.options.end(),
                               [&](const ft::cli::Option& o) { return o.name == name; });
    if (option == command.options.end()) throw UsageError("unknown option --" + name);
    if (!option->takes_value) {
      if (has_inline_value) throw UsageError("--" + name + " takes no value");
      args.flags.push_back(name);
    } else if (has_inline_value) {
      args.values[name] = inline_value;
    } else {
      if (i + 1 >= words.size()) throw UsageError("--" + name + " needs a value");
      // The next word is taken whatever it looks like: "--max --fast" makes "--fast" the value of
      // max. A repeated option keeps its last value.
      args.values[name] = words[++i];
    }
  }
  return args;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  if (words.empty()) {
    print_overview(std::cerr);
    return 2;
  }
  if (words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
    print_overview(std::cout);
    return 0;
  }
  if (words[0] == "--version") {
    std::cout << "ferntrace-cli " << ft::VERSION << "\n";
    return 0;
  }
  auto found = ft::cli::commands().find(words[0]);
  if (found == ft::cli::commands().end()) {
    std::cerr << "ferntrace-cli: unknown subcommand \"" << words[0] << "\"\n\n";
    print_overview(std::cerr);
    return 2;
  }
  const Command& command = found->second;
  words.erase(words.begin());
  for (const auto& word : words) {
    // Help is looked for before parsing, so it works beside words that parse() would refuse.
    if (word == "--") break;
    if (word == "--help" || word == "-h") {
      print_usage(command, std::cout);
      return 0;
    }
  }
  // The specific handlers must stay above std::exception, which would otherwise catch a UsageError
  // first and return 1 without the usage text.
  try {
    return command.run(parse(command, words));
  } catch (const UsageError& error) {
    std::cerr << "ferntrace-cli " << command.name << ": " << error.what() << "\n\n";
    print_usage(command, std::cerr);
    return 2;
  } catch (const ft::InvalidArgument& error) {
    std::cerr << error.what() << "\n";
    return 2;
  } catch (const ft::UnreadableFile& error) {
    // An input file that is not what it should be is refused like any other bad input.
    std::cerr << error.what() << "\n";
    return 2;
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
}
