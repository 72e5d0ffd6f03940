#include "browser/proxy_authenticator.h"

namespace ft::browser {
namespace {

// Enough for every request a page has in flight; older ones are long answered.
constexpr std::size_t MAX_REMEMBERED_REQUESTS = 1024;

// A text member of an object, or empty for a missing member or one of another type.
std::string text_of(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

ProxyAuthenticator::ProxyAuthenticator(std::vector<ProxyLogin> logins, Post post)
    : logins_(std::move(logins)), post_(std::move(post)) {}

nlohmann::json ProxyAuthenticator::fetch_settings() {
  return {{"handleAuthRequests", true}, {"patterns", {{{"urlPattern", "*"}}}}};
}

bool ProxyAuthenticator::handle_event(const std::string& method, const nlohmann::json& params) {
  if (method == "Fetch.requestPaused") {
    post_("Fetch.continueRequest", {{"requestId", text_of(params, "requestId")}});
    return true;
  }
  if (method == "Fetch.authRequired") {
    post_("Fetch.continueWithAuth",
          {{"requestId", text_of(params, "requestId")}, {"authChallengeResponse", challenge_response(params)}});
    return true;
  }
  return false;
}

nlohmann::json ProxyAuthenticator::challenge_response(const nlohmann::json& params) {
  const auto challenge = params.find("authChallenge");
  // A web server's challenge is never given the proxy's login: the page shows the server's answer,
  // as a browser that never logs in does.
  if (challenge == params.end() || text_of(*challenge, "source") != "Proxy") return {{"response", "CancelAuth"}};
  const ProxyLogin* login = login_for_origin(logins_, text_of(*challenge, "origin"));
  if (login == nullptr) return {{"response", "CancelAuth"}};
  const std::string request_id = text_of(params, "requestId");
  if (!answered_.insert(request_id).second) return {{"response", "CancelAuth"}};
  answered_in_order_.push_back(request_id);
  if (answered_in_order_.size() > MAX_REMEMBERED_REQUESTS) {
    answered_.erase(answered_in_order_.front());
    answered_in_order_.pop_front();
  }
  return {{"response", "ProvideCredentials"}, {"username", login->username}, {"password", login->password}};
}

}  // namespace ft::browser
