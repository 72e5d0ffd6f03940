#pragma once
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "browser/message_framer.h"

namespace ft::browser {

// The parent's ends of the DevTools pipe pair: commands out, replies and events in.
// The ends are stream sockets so that writing after the browser died fails with an
// error instead of raising SIGPIPE in the whole application.
class PipeTransport {
 public:
  // Takes ownership of both descriptors.
  PipeTransport(int command_fd, int reply_fd);
  ~PipeTransport();
  PipeTransport(const PipeTransport&) = delete;
  PipeTransport& operator=(const PipeTransport&) = delete;

  // Sends one message; throws BrowserError when the browser no longer listens.
  void send(std::string_view message);

  // Blocks until the next message arrives; empty once the browser closed its end
  // or stop_receiving() was called.
  std::optional<std::string> receive();

  // Ends the command stream: the browser shuts down when it reads end of file.
  void close_commands();

  // Makes a blocked or later receive() return empty at once.
  void stop_receiving();

 private:
  int command_fd_;
  int reply_fd_;
  int wake_fd_;
  std::mutex send_mutex_;
  MessageFramer framer_;
  std::deque<std::string> ready_;
};

}  // namespace ft::browser
