/*
 * Starts the command line program as a child with its stdout and stderr on pipes, and gathers both
 * on a separate thread so that a full pipe cannot stall the child while the test does something
 * else. A test signals the child and then calls wait_for_exit, which reaps it and joins the
 * reader. Text read through out() and err() before that join may still be incomplete.
 */
#pragma once
// ferntrace-cli running in the background, so a test can interrupt it as an operator would.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cli_runner.h"

namespace ft::test {

class RunningCli {
 public:
  explicit RunningCli(const std::vector<std::string>& args) {
    int out_pipe[2], err_pipe[2];
    // Close-on-exec keeps the pipe ends themselves out of the child; the copies made by dup2 on 1
    // and 2 lack the flag and survive.
    if (pipe2(out_pipe, O_CLOEXEC) || pipe2(err_pipe, O_CLOEXEC)) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    pid_ = spawn_cli(args, actions);
    posix_spawn_file_actions_destroy(&actions);
    // With a write end still open here, the reader would wait for an end of file that cannot come.
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (pid_ == 0) throw std::runtime_error("could not start ferntrace-cli");
    reader_ = std::thread([this, out = out_pipe[0], err = err_pipe[0]] { read_until_closed(out, err); });
  }
  ~RunningCli() {
    // Covers a test that returns early: the child is reaped, and the reader joined, since
    // destroying a joinable std::thread ends the whole process.
    if (!exited_) {
      kill(pid_, SIGKILL);
      wait_for_exit();
    }
  }
  RunningCli(const RunningCli&) = delete;
  RunningCli& operator=(const RunningCli&) = delete;

  pid_t pid() const { return pid_; }

  void interrupt() { kill(pid_, SIGINT); }

  // True once no SIGINT waits for delivery: the process's handler has taken it.
  bool interrupt_delivered() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("ShdPnd:", 0) == 0 || line.rfind("SigPnd:", 0) == 0) {
        // The mask is hexadecimal with signal n at bit n - 1, so a pending SIGINT (2) shows as
        // 0x2.
        if (std::stoull(line.substr(7), nullptr, 16) & (1ull << (SIGINT - 1))) return false;
      }
    }
    return true;
  }

  int wait_for_exit() {
    int status = 0;
    waitpid(pid_, &status, 0);
    exited_ = true;
    if (reader_.joinable()) reader_.join();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string out() {
    std::lock_guard lock(mutex_);
    return out_;
  }
  std::string err() {
    std::lock_guard lock(mutex_);
    return err_;
  }

 private:
  void read_until_closed(int out_fd, int err_fd) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    char buffer[4096];
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
      poll(fds, 2, -1);
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || !fds[i].revents) continue;
        const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n <= 0) {
          close(fds[i].fd);
          // poll skips negative descriptors, and the loop ends once both are -1.
          fds[i].fd = -1;
          continue;
        }
        std::lock_guard lock(mutex_);
        (i == 0 ? out_ : err_).append(buffer, static_cast<std::size_t>(n));
      }
    }
  }

  pid_t pid_ = 0;
  bool exited_ = false;
  std::thread reader_;
  std::mutex mutex_;
  std::string out_, err_;
};

}  // namespace ft::test
