/*
 * Runs a command-line program as a child process and collects its output, error text and exit
 * code. run_cli and run_cli_at share one spawning helper; run_cli_at connects three pipes and
 * serves them in a single poll loop until both outputs are closed, then reaps the child. spawn_cli
 * returns as soon as the child is started and leaves the waiting to its caller.
 */
#include "cli_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <stdexcept>

extern char** environ;

namespace ft::test {

namespace {

pid_t spawn_executable(const std::string& executable, const std::vector<std::string>& args,
                       const posix_spawn_file_actions_t& actions) {
  std::vector<std::string> words{executable};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into these strings, so words must not change until the spawn is done.
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns an error number, not -1. Failure is passed on as 0, which is no child's
  // id.
  return posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), environ) == 0 ? pid : 0;
}

}  // namespace

pid_t spawn_cli(const std::vector<std::string>& args, const posix_spawn_file_actions_t& actions) {
  return spawn_executable(FT_CLI_PATH, args, actions);
}

CliResult run_cli(const std::vector<std::string>& args, const std::string& input) {
  return run_cli_at(FT_CLI_PATH, args, input);
}

CliResult run_cli_at(const std::string& executable, const std::vector<std::string>& args, const std::string& input) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  // Close-on-exec keeps the pipe ends out of the child; the dup2 copies on 0, 1 and 2 do not
  // inherit the flag and stay open.
  if (pipe2(in_pipe, O_CLOEXEC) || pipe2(out_pipe, O_CLOEXEC) || pipe2(err_pipe, O_CLOEXEC)) {
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  const pid_t pid = spawn_executable(executable, args, actions);
  posix_spawn_file_actions_destroy(&actions);
  // The parent gives up the child's ends. While it held a write end itself, the reads below would
  // never see end of file.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (pid == 0) throw std::runtime_error("could not start " + executable);

  CliResult result;
  std::size_t written = 0;
  int in_fd = in_pipe[1];
  // With no input the child sees end of file on its standard input at once.
  if (input.empty()) {
    close(in_fd);
    in_fd = -1;
  }
  // poll skips negative descriptors, so setting one to -1 takes it out of the loop.
  std::array<pollfd, 3> fds{{{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}, {in_fd, POLLOUT, 0}}};
  char buffer[65536];
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    poll(fds.data(), fds.size(), -1);
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, including a hang-up, where read returns 0 once the remaining
      // data is taken.
      if (fds[i].fd >= 0 && fds[i].revents) {
        ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) {
          (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
        } else {
          close(fds[i].fd);
          fds[i].fd = -1;
        }
      }
    }
    if (fds[2].fd >= 0 && fds[2].revents) {
      ssize_t n = write(fds[2].fd, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // Closing after the last byte signals end of input; a failed write ends the input as well.
      if (n <= 0 || written == input.size()) {
        close(fds[2].fd);
        fds[2].fd = -1;
      }
    }
  }
  if (fds[2].fd >= 0) close(fds[2].fd);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gets 128 plus its number, as in a shell: signal 9 gives 137.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace ft::test
