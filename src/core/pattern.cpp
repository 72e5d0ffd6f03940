#include "core/pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "core/utf8.h"

namespace ft {

namespace {

std::string error_text(int code) {
  PCRE2_UCHAR buffer[256];
  pcre2_get_error_message(code, buffer, sizeof buffer);
  return reinterpret_cast<const char*>(buffer);
}

struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

MatchData match_data_for(const pcre2_code* code) {
  MatchData data(pcre2_match_data_create_from_pattern(code, nullptr));
  if (!data) throw std::bad_alloc();
  return data;
}

PCRE2_SPTR bytes(std::string_view text) {
  return reinterpret_cast<PCRE2_SPTR>(text.data() != nullptr ? text.data() : "");
}

struct MatchResources {
  pcre2_match_context* context = pcre2_match_context_create(nullptr);
  pcre2_jit_stack* jit_stack = pcre2_jit_stack_create(32 * 1024, 1024 * 1024, nullptr);

  MatchResources() {
    if (context == nullptr || jit_stack == nullptr) throw std::bad_alloc();
    pcre2_jit_stack_assign(context, nullptr, jit_stack);
  }
  ~MatchResources() {
    pcre2_jit_stack_free(jit_stack);
    pcre2_match_context_free(context);
  }
  MatchResources(const MatchResources&) = delete;
  MatchResources& operator=(const MatchResources&) = delete;
};

// One JIT stack per thread: compiled patterns are shared, the stack a match runs on is not.
pcre2_match_context* match_context() {
  thread_local MatchResources resources;
  return resources.context;
}

enum class Outcome { found, none, limit };

// Runs one match from `offset` whose start lies at or before `last_start`. A match that outgrows
// the JIT stack (a long run of repeated groups) is run again by the interpreter, whose frames live
// on the heap. Running out of the match, depth or heap budget is an outcome of its own, for the
// caller to step around; any other failure is a fault of the expression or of the machine, so it
// is not swallowed.
Outcome match_at(const pcre2_code* code, std::string_view subject, std::size_t offset, pcre2_match_data* data,
                 PCRE2_SIZE last_start = PCRE2_UNSET) {
  pcre2_match_context* context = match_context();
  pcre2_set_offset_limit(context, last_start);
  int result = pcre2_match(code, bytes(subject), subject.size(), offset, 0, data, context);
  if (result == PCRE2_ERROR_JIT_STACKLIMIT) {
    result = pcre2_match(code, bytes(subject), subject.size(), offset, PCRE2_NO_JIT, data, context);
  }
  if (result == PCRE2_ERROR_NOMATCH) return Outcome::none;
  if (result == PCRE2_ERROR_MATCHLIMIT || result == PCRE2_ERROR_DEPTHLIMIT || result == PCRE2_ERROR_HEAPLIMIT) {
    return Outcome::limit;
  }
  if (result < 0) throw std::runtime_error("Pattern matching failed: " + error_text(result));
  return Outcome::found;
}

// Copies the spans of the last match into `groups`, one view per group of the expression.
void fill_groups(pcre2_match_data* data, std::string_view subject, Pattern::Groups& groups) {
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
  for (std::size_t i = 0; i < groups.size(); ++i) {
    groups[i] = ovector[2 * i] == PCRE2_UNSET ? std::string_view()
                                              : subject.substr(ovector[2 * i], ovector[2 * i + 1] - ovector[2 * i]);
  }
}

// The length of the UTF-8 character at `offset` (1 for a stray byte).
std::size_t character_length(std::string_view subject, std::size_t offset) {
  std::size_t length = 1;
  while (offset + length < subject.size() &&
         is_utf8_continuation(static_cast<unsigned char>(subject[offset + length]))) {
    ++length;
  }
  return length;
}

// The first character boundary at or after `offset`.
std::size_t character_start(std::string_view subject, std::size_t offset) {
  while (offset < subject.size() && is_utf8_continuation(static_cast<unsigned char>(subject[offset]))) ++offset;
  return std::min(offset, subject.size());
}

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The next match at or after `offset`, true when there is one. A stretch of text on which the
// pattern runs out of its budget (catastrophic backtracking, or the square of a long run) costs
// only itself: the start positions are tried in windows that halve around the stretch until one
// start position alone exhausts the budget, and the search goes on after the run of non-space
// characters that holds it.
bool next_match(const pcre2_code* code, std::string_view subject, std::size_t offset, pcre2_match_data* data) {
  constexpr std::size_t FIRST_WINDOW = 64;
  std::size_t window = subject.size();  // every start position at once, as long as the budget holds
  while (offset <= subject.size()) {
    const Outcome outcome =
        match_at(code, subject, offset, data, window >= subject.size() - offset ? PCRE2_UNSET : offset + window);
    if (outcome == Outcome::found) return true;
    if (outcome == Outcome::none) {
      if (window >= subject.size() - offset) return false;
      offset = character_start(subject, offset + window + 1);
      window = std::max<std::size_t>(window * 2, 1);
    } else if (window > 0) {
      window = std::min(window, FIRST_WINDOW * 2) / 2;
    } else {
      while (offset < subject.size() && !is_ascii_space(subject[offset])) ++offset;
      if (offset == subject.size()) return false;
      offset = character_start(subject, offset + 1);
      window = subject.size();
    }
  }
  return false;
}

// Compiled with JIT; anchoring given here rather than at match time keeps the JIT code usable.
pcre2_code* compile(std::string_view expression, uint32_t options) {
  int error = 0;
  PCRE2_SIZE error_offset = 0;
  pcre2_code* code = pcre2_compile(bytes(expression), expression.size(), options, &error, &error_offset, nullptr);
  if (code == nullptr) {
    throw std::invalid_argument("Invalid pattern at offset " + std::to_string(error_offset) + ": " + error_text(error));
  }
  // Without JIT support the interpreter gives the same matches, only slower.
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  return code;
}

}  // namespace

Pattern::Pattern(std::string_view expression, bool caseless) {
  uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
  if (caseless) options |= PCRE2_CASELESS;
  code_ = compile(expression, options | PCRE2_USE_OFFSET_LIMIT);
  try {
    whole_code_ = compile(expression, options | PCRE2_ANCHORED | PCRE2_ENDANCHORED);
  } catch (...) {
    pcre2_code_free(code_);
    throw;
  }
}

Pattern::~Pattern() {
  pcre2_code_free(whole_code_);
  pcre2_code_free(code_);
}

void Pattern::for_each_match(std::string_view subject, const std::function<void(const Groups&)>& visit) const {
  MatchData data = match_data_for(code_);
  Groups groups(pcre2_get_ovector_count(data.get()));
  std::size_t offset = 0;
  while (offset <= subject.size() && next_match(code_, subject, offset, data.get())) {
    fill_groups(data.get(), subject, groups);
    visit(groups);
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    const std::size_t end = ovector[1];
    if (end == ovector[0]) {
      if (end >= subject.size()) break;
      offset = end + character_length(subject, end);
    } else {
      offset = end;
    }
  }
}

std::optional<Pattern::Groups> Pattern::find_first(std::string_view subject) const {
  MatchData data = match_data_for(code_);
  if (!next_match(code_, subject, 0, data.get())) return std::nullopt;
  Groups groups(pcre2_get_ovector_count(data.get()));
  fill_groups(data.get(), subject, groups);
  return groups;
}

std::vector<std::string_view> Pattern::find_all(std::string_view subject) const {
  std::vector<std::string_view> found;
  for_each_match(subject, [&](const Groups& groups) { found.push_back(groups[0]); });
  return found;
}

bool Pattern::matches_whole(std::string_view subject) const {
  MatchData data = match_data_for(whole_code_);
  return match_at(whole_code_, subject, 0, data.get()) == Outcome::found;
}

std::string Pattern::replace_all(std::string_view subject, std::string_view replacement) const {
  std::string out;
  std::size_t copied_to = 0;
  for_each_match(subject, [&](const Groups& groups) {
    const auto start = static_cast<std::size_t>(groups[0].data() - subject.data());
    out.append(subject.substr(copied_to, start - copied_to));
    out.append(replacement);
    copied_to = start + groups[0].size();
  });
  out.append(subject.substr(copied_to));
  return out;
}

}  // namespace ft
