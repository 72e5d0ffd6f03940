#pragma once
#include <spawn.h>

#include <string>
#include <vector>

namespace ft::test {

struct CliResult {
  int exit_code = -1;  // 128 + signal number when the process was killed by a signal
  std::string out;
  std::string err;
};

// Starts ferntrace-cli with the arguments; `actions` wire its standard streams.
// Returns its process id, or 0 when it could not be started.
pid_t spawn_cli(const std::vector<std::string>& args, const posix_spawn_file_actions_t& actions);

// Runs ferntrace-cli with the arguments, feeding `input` to its standard input.
CliResult run_cli(const std::vector<std::string>& args, const std::string& input = "");

// The same for another copy of the executable, e.g. one in a folder the user may not write to.
CliResult run_cli_at(const std::string& executable, const std::vector<std::string>& args,
                     const std::string& input = "");

}  // namespace ft::test
