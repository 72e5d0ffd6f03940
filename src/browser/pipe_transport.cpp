#include "browser/pipe_transport.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "browser/browser_error.h"

namespace ft::browser {

PipeTransport::PipeTransport(int command_fd, int reply_fd)
    : command_fd_(command_fd), reply_fd_(reply_fd), wake_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (wake_fd_ < 0) {
    ::close(command_fd_);
    ::close(reply_fd_);
    throw BrowserError(std::string("Could not create the DevTools pipe's wake-up event: ") + std::strerror(errno));
  }
}

PipeTransport::~PipeTransport() {
  ::close(command_fd_);
  ::close(reply_fd_);
  ::close(wake_fd_);
}

void PipeTransport::send(std::string_view message) {
  std::string framed(message);
  framed.push_back('\0');
  std::lock_guard lock(send_mutex_);
  std::size_t written = 0;
  while (written < framed.size()) {
    const ssize_t n = ::send(command_fd_, framed.data() + written, framed.size() - written, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw BrowserError(std::string("Could not send a command to Chromium: ") + std::strerror(errno));
    }
    written += static_cast<std::size_t>(n);
  }
}

std::optional<std::string> PipeTransport::receive() {
  char buffer[65536];
  while (ready_.empty()) {
    pollfd fds[2] = {{reply_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (fds[1].revents != 0) return std::nullopt;
    const ssize_t n = ::recv(reply_fd_, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    for (auto& message : framer_.feed(std::string_view(buffer, static_cast<std::size_t>(n)))) {
      ready_.push_back(std::move(message));
    }
  }
  std::string next = std::move(ready_.front());
  ready_.pop_front();
  return next;
}

void PipeTransport::close_commands() { ::shutdown(command_fd_, SHUT_WR); }

void PipeTransport::stop_receiving() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto ignored = ::write(wake_fd_, &one, sizeof one);
}

}  // namespace ft::browser
