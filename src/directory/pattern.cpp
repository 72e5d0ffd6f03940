/*
 * Wraps PCRE2 so that callers deal only in string views and never in its handles. Each pattern is
 * compiled twice at construction, once as given for searching and once with an end anchor for
 * whole-text matching. The matching methods create match data per call and leave the compiled code
 * unchanged.
 */
#include "directory/pattern.h"

// Must stand before the include: pcre2.h uses it to map the generic names to the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <stdexcept>

namespace ft::directory_text {

struct Pattern::Compiled {
  pcre2_code* code = nullptr;
  pcre2_code* whole = nullptr;  // the same pattern anchored at both ends
};

namespace {

pcre2_code* compile(std::string_view pattern, bool caseless) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  const uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_NO_UTF_CHECK | (caseless ? PCRE2_CASELESS : 0u);
  pcre2_code* code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error, &offset, nullptr);
  if (!code) throw std::logic_error("invalid pattern: " + std::string(pattern));
  // The result is ignored on purpose: without JIT code, pcre2_match falls back to its interpreter.
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  return code;
}

using MatchData = std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)>;

MatchData match_data_for(const pcre2_code* code) {
  return MatchData(pcre2_match_data_create_from_pattern(code, nullptr), pcre2_match_data_free);
}

// Runs one match from `start`; returns the match's span, or npos when there is none.
std::pair<std::size_t, std::size_t> match_at(const pcre2_code* code, pcre2_match_data* data, std::string_view subject,
                                             std::size_t start, uint32_t options) {
  const int result = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start, options,
                                 data, nullptr);
  // Negative results cover errors, such as a subject with invalid UTF-8, as well as a plain
  // mismatch; callers see both as no match.
  if (result < 0) return {std::string_view::npos, 0};
  const PCRE2_SIZE* span = pcre2_get_ovector_pointer(data);
  return {span[0], span[1]};
}

}  // namespace

Pattern::Pattern(std::string_view pattern, bool caseless) : compiled_(std::make_unique<Compiled>()) {
  compiled_->code = compile(pattern, caseless);
  // The group keeps alternatives together: without it, "a|b" would anchor only b. "\z" is stricter
  // than "$", which also matches before a final newline.
  compiled_->whole = compile("(?:" + std::string(pattern) + ")\\z", caseless);
}

// Defined here because Compiled is an incomplete type in the header.
Pattern::~Pattern() {
  pcre2_code_free(compiled_->code);
  pcre2_code_free(compiled_->whole);
}

std::vector<std::string_view> Pattern::find_all(std::string_view subject) const {
  std::vector<std::string_view> found;
  const MatchData data = match_data_for(compiled_->code);
  uint32_t options = 0;  // the first call checks the subject's UTF-8; later ones need not
  std::size_t start = 0;
  // The end itself is a valid start for an empty match: "a*" over "ba" finds "", "a" and "".
  while (start <= subject.size()) {
    const auto [begin, end] = match_at(compiled_->code, data.get(), subject, start, options);
    if (begin == std::string_view::npos) break;
    options = PCRE2_NO_UTF_CHECK;
    // The views point into the subject, which must outlive the result.
    found.push_back(subject.substr(begin, end - begin));
    if (end > begin) {
      start = end;
      continue;
    }
    // An empty match: step over one whole character.
    start = end + 1;
    while (start < subject.size() && (static_cast<unsigned char>(subject[start]) & 0xC0) == 0x80) ++start;
  }
  return found;
}

bool Pattern::search(std::string_view subject) const {
  const MatchData data = match_data_for(compiled_->code);
  return match_at(compiled_->code, data.get(), subject, 0, 0).first != std::string_view::npos;
}

bool Pattern::matches_whole(std::string_view subject) const {
  const MatchData data = match_data_for(compiled_->whole);
  // The start is anchored here by the match option, since the compiled pattern carries only the
  // end anchor.
  return match_at(compiled_->whole, data.get(), subject, 0, PCRE2_ANCHORED).first != std::string_view::npos;
}

}  // namespace ft::directory_text
