#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace ft::test {

// Root may write any file whatever its mode, so a read-only file or folder only refuses an
// ordinary user: as root, the body runs in a child process that has given up root (as "nobody").
// Returns the text the body produced.
inline std::string run_as_ordinary_user(const std::function<std::string()>& body) {
  if (geteuid() != 0) return body();
  int channel[2];
  if (pipe(channel) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    std::string text = (setgid(65534) == 0 && setuid(65534) == 0) ? body() : "could not give up root";
    ssize_t ignored = write(channel[1], text.data(), text.size());
    (void)ignored;
    _exit(0);
  }
  close(channel[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  close(channel[0]);
  waitpid(child, nullptr, 0);
  return text;
}

}  // namespace ft::test
