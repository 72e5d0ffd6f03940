#pragma once
// The one HTTP client of the website scanner and the robots.txt gate: one instance per scanned
// site, so cookies and open connections are shared between the pages of one site and never
// between two sites.
#include <chrono>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ft {

// Time-outs and trust settings of the client. The defaults are the product's values.
struct HttpSettings {
  std::chrono::milliseconds connect_timeout{5000};
  // How long a response may stay silent before the request fails.
  std::chrono::milliseconds read_timeout{12000};
  // How long one request may take in all, redirects included: a server that sends a byte now and
  // then never stays silent long enough for the read time-out.
  std::chrono::milliseconds attempt_deadline{30000};
  long max_redirects = 30;
  // Loopback test sites only: certificates to trust instead of the system's, and
  // "HOST:PORT:CONNECT-HOST:CONNECT-PORT" routes that send a named host to a local server.
  std::string ca_file;
  std::vector<std::string> connect_to;
};

// A request that did not give a usable response. `kind` names the class of failure
// ("ConnectionError", "Timeout", "SSLError", "TooManyRedirects", "InvalidURL", "HTTPError").
class HttpError : public std::runtime_error {
 public:
  HttpError(std::string kind, const std::string& message) : std::runtime_error(message), kind_(std::move(kind)) {}
  const std::string& kind() const noexcept { return kind_; }

 private:
  std::string kind_;
};

// What the client knows of the last response once its headers have arrived.
struct HttpResponseHead {
  long status = 0;
  std::string reason;
  std::vector<std::pair<std::string, std::string>> headers;  // in arrival order, as written

  // The first header of that name, compared without regard to case.
  std::optional<std::string> header(std::string_view name) const;
};

struct HttpResponse {
  HttpResponseHead head;
  std::string final_url;  // the address of the last response, after redirects
  std::string text;       // the body decoded to UTF-8, cut to the requested number of characters
  bool text_cut = false;  // the body went on beyond the requested limits
};

// Both limits count the decoded text, never the bytes on the wire: a compressed body stops
// downloading as soon as its decoded text is complete.
struct BodyRequest {
  // The body is read only up to this many characters (code points); the rest is never read.
  std::size_t max_characters = 1'000'000;
  // Nor beyond this many bytes of UTF-8 text; the cut never splits a character.
  std::size_t max_bytes = std::numeric_limits<std::size_t>::max();
  // Asked once the last response's headers are in; when it returns false the body is skipped.
  std::function<bool(const HttpResponseHead&)> wanted;
};

class HttpClient {
 public:
  explicit HttpClient(HttpSettings settings = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // GET with the given "Name: value" header lines, following redirects. Throws HttpError when no
  // response arrives; an error status is returned like any other.
  HttpResponse get(const std::string& url, const std::vector<std::string>& header_lines, const BodyRequest& body = {});

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
  HttpSettings settings_;
};

}  // namespace ft
