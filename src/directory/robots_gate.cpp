#include "directory/robots_gate.h"

#include <curl/curl.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>

#include "core/uri.h"
#include "directory/robots_rules.h"
#include "core/unicode_text.h"
#include "directory/user_agent.h"

namespace ft {
namespace {

using Clock = std::chrono::steady_clock;

constexpr long kMaxRedirects = 30;

struct Transfer {
  std::string body;
  Clock::time_point last_activity = Clock::now();
  std::chrono::milliseconds read_timeout{0};
  bool read_timed_out = false;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  transfer->body.append(data, size * count);
  transfer->last_activity = Clock::now();
  return size * count;
}

size_t on_header(char*, size_t size, size_t count, void* user) {
  static_cast<Transfer*>(user)->last_activity = Clock::now();
  return size * count;
}

// curl has no per-read time-out; silence longer than the read time-out ends the transfer here.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  if (Clock::now() - transfer->last_activity <= transfer->read_timeout) return 0;
  transfer->read_timed_out = true;
  return 1;
}

void initialise_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string collapse_whitespace(std::string_view text) {
  std::string collapsed;
  bool pending_space = false;
  for (char c : text) {
    if (c == ' ' || (c >= '\t' && c <= '\r')) {
      pending_space = true;
      continue;
    }
    if (pending_space && !collapsed.empty()) collapsed += ' ';
    pending_space = false;
    collapsed += c;
  }
  return collapsed;
}

RobotsVerdict unverifiable(std::string_view error) {
  return {false, "Could not verify robots.txt: " + collapse_whitespace(error)};
}

// The robots.txt address of the page's origin, or empty text with `error` set.
std::string robots_address(std::string_view url, std::string& error) {
  try {
    const UrlParts page = split_url(url);
    if ((page.scheme != "http" && page.scheme != "https") || page.netloc.empty()) {
      error = "Invalid URL '" + std::string(url) + "': an absolute http or https address is needed";
      return {};
    }
    return page.scheme + "://" + page.netloc + "/robots.txt";
  } catch (const UrlError& failure) {
    error = "Invalid URL '" + std::string(url) + "': " + failure.what();
    return {};
  }
}

std::string declared_charset(std::string_view content_type) {
  const std::string lowered = unicode_text::lower_case(content_type);
  const auto at = lowered.find("charset=");
  if (at == std::string::npos) return {};
  std::string charset = lowered.substr(at + 8);
  charset = charset.substr(0, charset.find_first_of("; \t"));
  if (charset.size() >= 2 && (charset.front() == '"' || charset.front() == '\'')) {
    charset = charset.substr(1, charset.size() - 2);
  }
  return charset;
}

// The body as UTF-8 text, decoded from the declared character set. Without a declaration, or with
// one the converter does not know, the bytes are read as UTF-8.
std::string decode_body(const std::string& body, std::string_view content_type) {
  const std::string charset = declared_charset(content_type);
  if (charset.empty() || charset == "utf-8" || charset == "utf8" || charset == "us-ascii") return body;
  icu::UnicodeString decoded(body.data(), static_cast<int32_t>(body.size()), charset.c_str());
  if (decoded.isBogus()) return body;
  std::string text;
  decoded.toUTF8String(text);
  return text;
}

}  // namespace

RobotsVerdict check_robots(std::string_view url, const RobotsFetchProfile& profile) {
  std::string address_error;
  const std::string address = robots_address(url, address_error);
  if (address.empty()) return unverifiable(address_error);

  initialise_curl_once();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return unverifiable("the HTTP client could not be started");
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
      curl_slist_append(nullptr, "Accept: text/plain,*/*;q=0.5"), curl_slist_free_all);

  Transfer transfer;
  transfer.read_timeout = profile.read_timeout;
  char error_buffer[CURL_ERROR_SIZE] = {};
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(handle, CURLOPT_USERAGENT, USER_AGENT.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(profile.connect_timeout.count()));
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);

  const CURLcode result = curl_easy_perform(handle);
  if (result != CURLE_OK) {
    if (transfer.read_timed_out) {
      return unverifiable("Read timed out: no data from " + address + " for " +
                          std::to_string(profile.read_timeout.count()) + " ms");
    }
    return unverifiable(error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(result));
  }

  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  if (status == 404) return {true, "No robots.txt restrictions found"};
  if (status == 401 || status == 403) return {false, "robots.txt access was refused (" + std::to_string(status) + ")"};
  if (status >= 400) return {false, "Could not verify robots.txt (HTTP " + std::to_string(status) + ")"};

  const char* content_type = nullptr;
  curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &content_type);
  const std::string type = content_type ? content_type : "";
  if (unicode_text::lower_case(type).find("html") != std::string::npos) {
    return {false, "robots.txt returned a verification page instead of rules"};
  }
  if (!_robots_can_fetch(decode_body(transfer.body, type), url, USER_AGENT)) {
    return {false, "This URL is disallowed by the website's robots.txt rules"};
  }
  return {true, "Allowed by robots.txt"};
}

}  // namespace ft
