#pragma once
#include <string>
#include <vector>

namespace ft::test {

struct CliResult {
  int exit_code = -1;  // 128 + signal number when the process was killed by a signal
  std::string out;
  std::string err;
};

// Runs ferntrace-cli with the arguments, feeding `input` to its standard input.
CliResult run_cli(const std::vector<std::string>& args, const std::string& input = "");

}  // namespace ft::test
