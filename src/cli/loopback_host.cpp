#include "cli/loopback_host.h"

#include <arpa/inet.h>

#include <cstring>
#include <string>

#include "core/uri.h"

namespace ft::cli {

bool is_loopback_address(std::string_view url) {
  std::string host;
  try {
    host = split_authority(split_url(url).netloc).host;
  } catch (const UrlError&) {
    return false;
  }
  if (host == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
}

}  // namespace ft::cli
