#pragma once
// Processes as /proc shows them, to prove that no browser outlives the job that started it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace ft::test {

// Fields 1, 4 (parent) and 5 (process group) of /proc/PID/stat.
struct ProcessEntry {
  int pid, parent, group;
};

// Every live process; zombies are left out, as they hold nothing but an exit status.
inline std::vector<ProcessEntry> live_processes() {
  std::vector<ProcessEntry> processes;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    char state = 0;
    int parent = 0, group = 0;
    rest >> state >> parent >> group;
    if (state != 'Z') processes.push_back({std::stoi(name), parent, group});
  }
  return processes;
}

// The live child processes of this test program: a browser that a job left behind shows here.
inline std::vector<int> live_children() {
  std::vector<int> children;
  for (const auto& process : live_processes()) {
    if (process.parent == getpid()) children.push_back(process.pid);
  }
  return children;
}

// Gives a browser that is being closed a moment to go; returns whoever is still there.
inline std::vector<int> children_left_after_a_grace() {
  using namespace std::chrono_literals;
  for (auto deadline = std::chrono::steady_clock::now() + 20s;
       !live_children().empty() && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(50ms);
  }
  return live_children();
}

// The program a live process runs; empty once it has gone.
inline std::filesystem::path program_of(int pid) {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
}

// The browser that `launcher` started: its child, which leads a process group of its own. A child
// still running the launcher's own program has not reached exec yet, so its command line and user
// data folder are not the browser's.
inline int browser_of(int launcher) {
  const auto launcher_program = program_of(launcher);
  for (const auto& process : live_processes()) {
    if (process.parent == launcher && process.group == process.pid && program_of(process.pid) != launcher_program)
      return process.pid;
  }
  return 0;
}

inline bool group_is_gone(int group) {
  for (const auto& process : live_processes()) {
    if (process.group == group) return false;
  }
  return true;
}

// The id of a process that has come and gone.
inline pid_t pid_of_an_ended_process() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// The command-line arguments of a live process, its program first.
inline std::vector<std::string> arguments_of(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::vector<std::string> arguments;
  for (std::string argument; std::getline(in, argument, '\0');) arguments.push_back(argument);
  return arguments;
}

// Where a running browser keeps its throw-away user data (its --user-data-dir).
inline std::filesystem::path user_data_dir_of(int browser) {
  const std::string prefix = "--user-data-dir=";
  for (const auto& argument : arguments_of(browser)) {
    if (argument.rfind(prefix, 0) == 0) return argument.substr(prefix.size());
  }
  return {};
}

// The processes of a browser that draw its pages: the renderers in its process group.
inline std::vector<int> renderers_of(int browser) {
  std::vector<int> renderers;
  for (const auto& process : live_processes()) {
    if (process.group != browser || process.pid == browser) continue;
    // Zygote children rewrite their command line into one text, so look inside each argument.
    const auto arguments = arguments_of(process.pid);
    if (std::any_of(arguments.begin(), arguments.end(), [](const std::string& argument) {
          return argument.find("--type=renderer") != std::string::npos;
        })) {
      renderers.push_back(process.pid);
    }
  }
  return renderers;
}

// Kills the processes outright, as a crash or the out-of-memory killer would, and waits until
// none of them runs any more. True when they all went in time.
inline bool kill_and_wait_until_gone(const std::vector<int>& pids) {
  using namespace std::chrono_literals;
  // 0 or less would signal whole process groups, this test's own among them.
  if (std::any_of(pids.begin(), pids.end(), [](int pid) { return pid <= 0; })) return false;
  for (int pid : pids) ::kill(pid, SIGKILL);
  const auto still_running = [&] {
    const auto processes = live_processes();
    return std::any_of(processes.begin(), processes.end(), [&](const ProcessEntry& process) {
      return std::find(pids.begin(), pids.end(), process.pid) != pids.end();
    });
  };
  for (auto deadline = std::chrono::steady_clock::now() + 20s; still_running();) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

}  // namespace ft::test
