/*
 * Fetches one page per call over a libcurl session that keeps its options, cookies and connections
 * from one get() to the next. The constructor sets what all requests share; get() adds the
 * address, the headers and a Transfer on its stack, which the callbacks fill while
 * curl_easy_perform runs. The callbacks stop a transfer by their return value and leave a flag in
 * the Transfer, from which get() tells a body it needs no more of from a time-out or a failure.
 * Failures are thrown as HttpError, while an HTTP status such as 404 comes back as an ordinary
 * response. Since the session is shared, calls on one client must not overlap.
 */
#include "web/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <mutex>

#include "core/proxy_environment.h"
#include "web/body_decoder.h"

namespace ft {

namespace {

using Clock = std::chrono::steady_clock;

// Clients may be built on several threads at once; call_once makes the later ones wait until the
// global set-up is done.
void ensure_curl_initialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The bytes go through unsigned char because std::tolower is undefined for negative values.
bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// The result is a view into `text`, so it must not outlive the characters passed in.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// Pages link to addresses with spaces and raw non-ASCII bytes, which browsers send
// percent-encoded; so does this client. Existing escapes stay; the fragment is never sent.
std::string request_address(std::string_view url) {
  url = url.substr(0, url.find('#'));
  std::size_t authority = url.find("://");
  // The search starts past "://" so that the scheme's own slashes are not taken for the path.
  // Without a scheme the whole text is escaped; with a scheme but no path or query, it is returned
  // as it is.
  std::size_t path_start = authority == std::string_view::npos ? 0 : url.find_first_of("/?", authority + 3);
  if (path_start == std::string_view::npos) return std::string(url);
  std::string address(url.substr(0, path_start));
  static constexpr char HEX[] = "0123456789ABCDEF";
  for (unsigned char c : url.substr(path_start)) {
    // "%" is not in this list, which is what leaves existing escapes alone: "/a b%20c" becomes
    // "/a%20b%20c", and the byte 0xC3 becomes "%C3".
    if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' || c == '{' ||
        c == '|' || c == '}') {
      address += '%';
      address += HEX[c >> 4];
      address += HEX[c & 0x0F];
    } else {
      address += static_cast<char>(c);
    }
  }
  return address;
}

// Sorts curl's codes into the few kinds an HttpError carries. An abort by on_progress would land
// in the default, so get() checks the time-out flags first.
std::string failure_kind(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return "Timeout";
    case CURLE_TOO_MANY_REDIRECTS:
      return "TooManyRedirects";
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return "InvalidURL";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
      return "SSLError";
    default:
      return "ConnectionError";
  }
}

// libcurl takes the proxy from the environment itself; only the hosts it must reach directly are
// ours to add, since loopback addresses never go through a proxy.
std::string hosts_reached_directly(const ProxyEnvironment& proxy) {
  // CURLOPT_NOPROXY takes the place of the no_proxy variable that libcurl would read, so the
  // bypass list has to be passed on along with the loopback hosts.
  std::vector<std::string> hosts = proxy.bypass;
  if (!proxy.proxy_loopback) hosts.insert(hosts.end(), LOOPBACK_HOSTS.begin(), LOOPBACK_HOSTS.end());
  std::string list;
  for (const auto& host : hosts) list += (list.empty() ? "" : ",") + host;
  return list;
}

}  // namespace

// Names match in any case. When a header is repeated, the first one received wins.
std::optional<std::string> HttpResponseHead::header(std::string_view name) const {
  for (const auto& [header_name, value] : headers) {
    if (same_ignoring_case(header_name, name)) return value;
  }
  return std::nullopt;
}

// Owns what libcurl only points to: the error buffer and the connect_to list must live as long as
// the session uses them, so the destructor ends the session before it frees the list.
struct HttpClient::Handle {
  CURL* curl = nullptr;
  curl_slist* connect_to = nullptr;
  char error_text[CURL_ERROR_SIZE] = {};

  ~Handle() {
    if (curl) curl_easy_cleanup(curl);
    curl_slist_free_all(connect_to);
  }
};

namespace {

// The state of one GET while curl runs it.
struct Transfer {
  const BodyRequest* body = nullptr;
  std::chrono::milliseconds read_timeout{};
  HttpResponseHead head;
  bool head_judged = false;
  bool body_skipped = false;
  bool body_complete = false;
  bool read_timed_out = false;
  // The end of the whole attempt, redirects included; curl calls on_progress as bytes arrive and
  // at least once a second, so no request runs much past it.
  Clock::time_point deadline;
  bool deadline_passed = false;
  bool connected = false;  // the connect time-out, not the read time-out, covers the time before
  std::unique_ptr<BodyDecoder> decoder;
  Clock::time_point last_activity = Clock::now();
  curl_off_t last_received = 0;

  void saw_activity() { last_activity = Clock::now(); }
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::string_view line = trimmed(std::string_view(data, size * count));
  transfer->saw_activity();
  // "HTTP/1.1 404 Not Found" gives status 404 and reason "Not Found". "HTTP/2 200" has no second
  // space, so code_end is npos, std::min falls back to the whole rest, and the reason stays empty.
  if (line.rfind("HTTP/", 0) == 0) {
    // Each response of a redirect chain starts afresh; only the last one's headers are kept.
    transfer->head = HttpResponseHead{};
    std::size_t code_start = line.find(' ');
    if (code_start != std::string_view::npos) {
      std::string_view rest = line.substr(code_start + 1);
      std::size_t code_end = rest.find(' ');
      std::from_chars(rest.data(), rest.data() + std::min(code_end, rest.size()), transfer->head.status);
      transfer->head.reason = code_end == std::string_view::npos ? "" : std::string(trimmed(rest.substr(code_end)));
    }
  } else if (std::size_t colon = line.find(':'); colon != std::string_view::npos) {
    transfer->head.headers.emplace_back(std::string(trimmed(line.substr(0, colon))),
                                        std::string(trimmed(line.substr(colon + 1))));
  }
  return size * count;
}

// Returning less than was given ends the transfer; get() tells that apart from a failure.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  transfer->saw_activity();
  // The headers are complete when the first piece of body arrives, so the caller's `wanted` is
  // asked here, once, before anything is decoded. A response without a body never gets this far
  // and leaves `decoder` null.
  if (!transfer->head_judged) {
    transfer->head_judged = true;
    if (transfer->body->wanted && !transfer->body->wanted(transfer->head)) {
      transfer->body_skipped = true;
      return 0;
    }
    std::string charset = charset_from_content_type(transfer->head.header("Content-Type").value_or(""));
    transfer->decoder =
        std::make_unique<BodyDecoder>(charset, transfer->body->max_characters, transfer->body->max_bytes);
  }
  if (!transfer->decoder->feed(std::string_view(data, size * count))) {
    transfer->body_complete = true;
    return 0;
  }
  return size * count;
}

// Curl calls this once the connection stands and before the request is sent, so the read time-out
// starts counting from here.
int on_connected(void* user, char*, char*, int, int) {
  auto* transfer = static_cast<Transfer*>(user);
  transfer->connected = true;
  transfer->saw_activity();
  return CURL_PREREQFUNC_OK;
}

// A nonzero return makes curl abort. The flag set beforehand keeps the reason, which curl's own
// code would not tell.
int on_progress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  if (Clock::now() >= transfer->deadline) {
    transfer->deadline_passed = true;
    return 1;
  }
  // Curl also calls when nothing has arrived, so only a changed count is activity. With a read
  // time-out of 5000 ms, the first call made more than 5000 ms after the last activity ends the
  // transfer.
  if (received != transfer->last_received) {
    transfer->last_received = received;
    transfer->saw_activity();
  } else if (transfer->connected && Clock::now() - transfer->last_activity > transfer->read_timeout) {
    transfer->read_timed_out = true;
    return 1;
  }
  return 0;
}

}  // namespace

HttpClient::HttpClient(HttpSettings settings) : handle_(std::make_unique<Handle>()), settings_(std::move(settings)) {
  ensure_curl_initialised();
  handle_->curl = curl_easy_init();
  if (!handle_->curl) throw HttpError("ConnectionError", "Could not start an HTTP session (out of memory?)");
  CURL* curl = handle_->curl;
  // Keeps libcurl from using signals for its time-outs, which would be unsafe in a program with
  // several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, handle_->error_text);
  curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");  // cookies kept in memory for this client only
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, settings_.max_redirects);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are held to the same two schemes, so a page cannot send the client on to a file or
  // another protocol.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // The encodings every common HTTP client offers; bodies are decompressed as they arrive.
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // libcurl copies string options, so the temporary string may die at the end of this statement.
  // Lists, like connect_to below, are not copied.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, hosts_reached_directly(read_proxy_environment()).c_str());
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.connect_timeout.count()));
  if (!settings_.ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, settings_.ca_file.c_str());
  for (const auto& route : settings_.connect_to) {
    handle_->connect_to = curl_slist_append(handle_->connect_to, route.c_str());
  }
  if (handle_->connect_to) curl_easy_setopt(curl, CURLOPT_CONNECT_TO, handle_->connect_to);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, on_connected);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
  // Progress calls are off by default; without this line on_progress would not run, and neither
  // the read time-out nor the deadline would hold.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
}

// Defined here, where Handle is a complete type, as the unique_ptr needs in order to delete it.
HttpClient::~HttpClient() = default;

HttpResponse HttpClient::get(const std::string& url, const std::vector<std::string>& header_lines,
                             const BodyRequest& body) {
  CURL* curl = handle_->curl;
  Transfer transfer;
  transfer.body = &body;
  transfer.read_timeout = settings_.read_timeout;
  transfer.deadline = Clock::now() + settings_.attempt_deadline;

  curl_slist* headers = nullptr;
  for (const auto& line : header_lines) headers = curl_slist_append(headers, line.c_str());
  std::string address = request_address(url);
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // Each call must set all four pointers anew, because those of the previous call point to a
  // Transfer that is gone.
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_PREREQDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  // Curl does not fill the buffer for every error; clearing it keeps an earlier request's message
  // from being reported for this one.
  handle_->error_text[0] = '\0';
  CURLcode code = curl_easy_perform(curl);
  // The session holds only a pointer to the list, so it is detached before the list is freed.
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(headers);

  // When on_body returns 0, curl reports a write error; it counts as success only if on_body set
  // one of its flags.
  bool stopped_on_purpose = code == CURLE_WRITE_ERROR && (transfer.body_skipped || transfer.body_complete);
  if (code != CURLE_OK && !stopped_on_purpose) {
    if (transfer.read_timed_out) {
      throw HttpError("Timeout", "Read timed out: no data from " + address + " for " +
                                     std::to_string(settings_.read_timeout.count()) + " ms");
    }
    if (transfer.deadline_passed) {
      throw HttpError("Timeout", "Read timed out: the answer from " + address + " took longer than " +
                                     std::to_string(settings_.attempt_deadline.count()) + " ms");
    }
    std::string message = handle_->error_text[0] ? handle_->error_text : curl_easy_strerror(code);
    throw HttpError(failure_kind(code), message);
  }

  HttpResponse response;
  response.head = std::move(transfer.head);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.head.status);
  char* final_url = nullptr;
  curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &final_url);
  // The address curl ended on after redirects. The text belongs to the session, so it is copied
  // into the response.
  response.final_url = final_url ? final_url : address;
  // Without a decoder, because no body came or `wanted` refused it, the response carries the head
  // alone.
  if (transfer.decoder) {
    response.text = transfer.decoder->finish();
    response.text_cut = transfer.decoder->cut();
  }
  return response;
}

}  // namespace ft
