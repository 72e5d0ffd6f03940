#include "core/scan_outcome.h"

#include <string>

#include "core/ascii.h"

namespace ft {

namespace {

bool starts_with(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// The kind of a failure from its status text: the fetch's own wording of a refused content type
// and of an error status, and the HTTP client's of a time-out; anything else never reached a page.
ScanOutcome failure_kind(std::string_view status) {
  const std::string lower = ascii_lower(std::string(status));
  // "Failed" alone: the home page answered with an empty HTML body, so there was no page to read.
  if (lower == "failed" || starts_with(lower, "failed (") || starts_with(lower, "failed: unsupported content type")) {
    return ScanOutcome::not_html;
  }
  if (starts_with(lower, "failed: http error")) return ScanOutcome::http_error;
  if (lower.find("timed out") != std::string::npos || lower.find("timeout") != std::string::npos) {
    return ScanOutcome::timed_out;
  }
  return ScanOutcome::could_not_connect;
}

}  // namespace

ScanOutcome scan_outcome(const ScanRow& row) {
  if (starts_with(row.status, "Stopped")) return ScanOutcome::stopped;
  if (starts_with(row.status, "Failed")) return failure_kind(row.status);
  if (!row.email.empty()) return ScanOutcome::emails;
  if (!row.phone.empty()) return ScanOutcome::phones_only;
  return ScanOutcome::nothing_found;
}

bool is_failure(ScanOutcome outcome) {
  return outcome == ScanOutcome::could_not_connect || outcome == ScanOutcome::timed_out ||
         outcome == ScanOutcome::http_error || outcome == ScanOutcome::not_html;
}

std::string_view scan_outcome_name(ScanOutcome outcome) {
  switch (outcome) {
    case ScanOutcome::emails:
      return "emails";
    case ScanOutcome::phones_only:
      return "phones_only";
    case ScanOutcome::nothing_found:
      return "nothing_found";
    case ScanOutcome::could_not_connect:
      return "could_not_connect";
    case ScanOutcome::timed_out:
      return "timed_out";
    case ScanOutcome::http_error:
      return "http_error";
    case ScanOutcome::not_html:
      return "not_html";
    case ScanOutcome::stopped:
      return "stopped";
  }
  return "unknown";
}

std::string_view scan_outcome_words(ScanOutcome outcome) {
  switch (outcome) {
    case ScanOutcome::emails:
      return "with e-mails";
    case ScanOutcome::phones_only:
      return "with phones only";
    case ScanOutcome::nothing_found:
      return "with nothing found";
    case ScanOutcome::could_not_connect:
      return "could not connect";
    case ScanOutcome::timed_out:
      return "timed out";
    case ScanOutcome::http_error:
      return "HTTP error";
    case ScanOutcome::not_html:
      return "not HTML";
    case ScanOutcome::stopped:
      return "stopped";
  }
  return "unknown";
}

}  // namespace ft
