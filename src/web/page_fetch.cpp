#include "web/page_fetch.h"

#include <optional>
#include <string_view>
#include <vector>

#include "core/ascii.h"
#include "core/text.h"
#include "core/utf8.h"

namespace ft {

namespace {

bool is_error_status(long status) { return status >= 400 && status <= 599; }

// Failure texts carry server-chosen bytes into a status: tidied, valid UTF-8, and short.
std::string status_ready(std::string_view message) {
  return first_characters(clean_text(message), MAX_FETCH_ERROR_CHARACTERS);
}

// The lower-cased Content-Type, or an error text when it names something other than HTML.
// A response without the header counts as HTML.
std::optional<std::string> unsupported_type(const HttpResponseHead& head) {
  std::string content_type = ascii_lower(head.header("Content-Type").value_or(""));
  if (content_type.empty() || content_type.find("text/html") != std::string::npos ||
      content_type.find("application/xhtml+xml") != std::string::npos) {
    return std::nullopt;
  }
  return status_ready("Unsupported content type: " + content_type.substr(0, content_type.find(';')));
}

std::string failure_text(const HttpError& failure) {
  std::string message = status_ready(failure.what());
  return message.empty() ? failure.kind() : message;
}

std::vector<std::string> attempts_for(const std::string& url) {
  std::vector<std::string> attempts{url};
  if (ascii_lower(url.substr(0, 6)) == "https:") attempts.push_back("http:" + url.substr(6));
  return attempts;
}

}  // namespace

FetchResult fetch(const std::string& url, HttpClient* session) {
  std::optional<HttpClient> own_client;
  if (!session) session = &own_client.emplace();
  const std::vector<std::string> header_lines(HEADERS.begin(), HEADERS.end());
  BodyRequest html_body;
  html_body.max_characters = MAX_PAGE_CHARACTERS;
  // Neither an error page nor a non-HTML body is ever used, so neither is downloaded.
  html_body.wanted = [](const HttpResponseHead& head) {
    return !is_error_status(head.status) && !unsupported_type(head);
  };

  std::string error;
  for (const std::string& attempt : attempts_for(url)) {
    try {
      HttpResponse response = session->get(attempt, header_lines, html_body);
      if (is_error_status(response.head.status)) {
        std::string reason = response.head.reason.empty() ? "" : " " + response.head.reason;
        throw HttpError("HTTPError",
                        "HTTP error " + std::to_string(response.head.status) + reason + " for " + response.final_url);
      }
      if (auto refusal = unsupported_type(response.head)) {
        error = *refusal;
        continue;
      }
      return {std::move(response.text), std::move(response.final_url), ""};
    } catch (const HttpError& failure) {
      error = failure_text(failure);
    }
  }
  return {"", url, error};
}

}  // namespace ft
