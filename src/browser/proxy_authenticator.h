#pragma once
// Answers the login challenges of the proxy for one page through the DevTools Fetch domain, from
// the logins kept in memory. With the domain on, Chromium holds each request of the page until it
// is told to go on, so every request is let go at once.
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "browser/proxy_login.h"

namespace ft::browser {

class ProxyAuthenticator {
 public:
  // Sends a command to the page without waiting for its reply.
  using Post = std::function<void(const std::string& method, const nlohmann::json& params)>;

  ProxyAuthenticator(std::vector<ProxyLogin> logins, Post post);

  // The parameters of Fetch.enable for the page.
  static nlohmann::json fetch_settings();

  // Answers a Fetch event of the page; false for any other event. Called on the connection's
  // reader thread only.
  bool handle_event(const std::string& method, const nlohmann::json& params);

 private:
  nlohmann::json challenge_response(const nlohmann::json& params);

  std::vector<ProxyLogin> logins_;
  Post post_;
  // Requests already given the login: a second challenge means the proxy refused it.
  std::set<std::string> answered_;
  std::deque<std::string> answered_in_order_;
};

}  // namespace ft::browser
