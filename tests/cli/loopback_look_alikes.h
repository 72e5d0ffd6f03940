#pragma once
// Origins that a careless check takes for this machine while a browser may read them otherwise,
// or that name this machine in a spelling the fast-pacing check does not take on trust. Each
// names a closed loopback port or a host that stays on this machine, so even an origin that was
// wrongly accepted sends nothing elsewhere.
#include <string>
#include <vector>

namespace ft::test {

inline std::vector<std::string> loopback_look_alikes(int closed_port) {
  const std::string port = std::to_string(closed_port);
  return {
      "http://0.0.0.0:" + port + "\\@127.0.0.1",  // a browser reads "\" as "/": the host is 0.0.0.0
      "http://0.0.0.0:" + port + "@127.0.0.1",    // user information
      "http://localhost:" + port + "@127.0.0.1",
      "http://0.0.0.0:" + port,
      "http://127.1:" + port,
      "http://2130706433:" + port,
      "http://0x7f000001:" + port,
      "http://127.0.0.01:" + port,
      "http://[::ffff:127.0.0.1]:" + port,
      "http://localhost.:" + port,
      "http://127.0.0.1\t:" + port,
  };
}

}  // namespace ft::test
