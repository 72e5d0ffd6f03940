#pragma once
// The locks that make a lead's duplicate test and insert one step across programs: one key for
// each duplicate rule the lead takes part in, so two programs saving leads that one rule would
// call the same wait for each other, and leads that share nothing do not.
#include <cstdint>
#include <vector>

#include "core/records.h"

namespace ft {

// Distinct, in ascending order: taken in that order, two savers never wait on each other in a
// circle. The keys are a fixed hash of the rule values (the name and address folded A to Z, as
// the rule compares them), the same in every program and on every machine.
std::vector<std::int64_t> lead_lock_keys(const Lead& lead);

}  // namespace ft
