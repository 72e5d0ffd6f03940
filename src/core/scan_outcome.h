#pragma once
// What one website's scan came to, for the run's account: the contacts it found, or why it
// failed.
#include <array>
#include <string_view>

#include "core/records.h"

namespace ft {

enum class ScanOutcome {
  emails,
  phones_only,
  nothing_found,  // neither an e-mail nor a phone
  could_not_connect,
  timed_out,
  http_error,
  not_html,
  stopped,  // the scan was stopped before the site was done; it is still to do
};

// The outcomes a finished scan can have, in the order the account lists them.
inline constexpr std::array<ScanOutcome, 7> ACCOUNTED_SCAN_OUTCOMES{
    ScanOutcome::emails,    ScanOutcome::phones_only, ScanOutcome::nothing_found, ScanOutcome::could_not_connect,
    ScanOutcome::timed_out, ScanOutcome::http_error,  ScanOutcome::not_html};

// Read from the row the job built: its status tells a stop or a failure and the failure's kind.
ScanOutcome scan_outcome(const ScanRow& row);

bool is_failure(ScanOutcome outcome);

// The outcome's name as stored with its item and printed by `runs`: "emails", "timed_out", ...
std::string_view scan_outcome_name(ScanOutcome outcome);

// Its words in the account: "with e-mails", "timed out", ...
std::string_view scan_outcome_words(ScanOutcome outcome);

}  // namespace ft
