/*
 * Judges a page address against the text of a robots.txt. The text is parsed into groups of agents
 * and rules, the groups naming the user agent most specifically are selected, and the longest
 * matching pattern among their rules decides. Patterns and the address go through the same path
 * form before they are compared. The line-break scanner is shared by the parser and by the
 * function that drops a cut last line, so both agree on where a line ends.
 */
#include "directory/robots_rules.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/unicode_text.h"
#include "core/url_parts.h"
#include "core/utf8.h"
#include "directory/robots_rules_path.h"

namespace ft {
namespace {

namespace text = unicode_text;

struct Rule {
  bool allow = false;
  std::string pattern;  // in robots_path_form, case-sensitive
};

struct Group {
  std::vector<std::string> agents;  // lower-cased
  std::vector<Rule> rules;
};

// The length of the line break at `at`, or 0 when none starts there. Line breaks as the text model
// knows them: \n, \r, \r\n, \v, \f, \x1c-\x1e, U+0085, U+2028, U+2029.
std::size_t line_break_length(std::string_view content, std::size_t at) {
  // Plain char may be signed, which would make comparisons with values such as 0xC2 fail.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(content[i]); };
  const unsigned char c = byte(at);
  // Taking \r\n as one break avoids an extra empty line.
  if (c == '\r') return at + 1 < content.size() && content[at + 1] == '\n' ? 2 : 1;
  if (c == '\n' || c == '\v' || c == '\f' || (c >= 0x1C && c <= 0x1E)) return 1;
  if (c == 0xC2 && at + 1 < content.size() && byte(at + 1) == 0x85) return 2;
  if (c == 0xE2 && at + 2 < content.size() && byte(at + 1) == 0x80 && (byte(at + 2) == 0xA8 || byte(at + 2) == 0xA9)) {
    return 3;
  }
  return 0;
}

std::vector<std::string_view> split_lines(std::string_view content) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  std::size_t at = 0;
  while (at < content.size()) {
    const std::size_t break_length = line_break_length(content, at);
    if (break_length == 0) {
      ++at;
      continue;
    }
    lines.push_back(content.substr(start, at - start));
    at += break_length;
    start = at;
  }
  // Keeps a last line that has no break; text ending in a break adds no empty line.
  if (start < content.size()) lines.push_back(content.substr(start));
  return lines;
}

// Editors that save UTF-8 with a byte-order mark put it before the first field name.
std::string_view without_byte_order_mark(std::string_view content) {
  constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
  if (content.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK) content.remove_prefix(BYTE_ORDER_MARK.size());
  return content;
}

std::vector<Group> parse_groups(std::string_view content) {
  content = without_byte_order_mark(content);
  std::vector<Group> groups;
  Group current;
  bool current_has_rules = false;
  for (std::string_view line : split_lines(content)) {
    line = text::trim(line.substr(0, line.find('#')));
    const auto colon = line.find(':');
    if (line.empty() || colon == std::string_view::npos) continue;
    const std::string field = text::lower_case(text::trim(line.substr(0, colon)));
    const std::string_view value = text::trim(line.substr(colon + 1));
    if (field == "user-agent") {
      // A User-agent line after rules opens a new group, while one before them joins the current
      // group, so two names followed by one Disallow share that rule.
      if (!current.agents.empty() && current_has_rules) {
        groups.push_back(std::move(current));
        current = Group{};
        current_has_rules = false;
      }
      current.agents.push_back(text::lower_case(value));
    } else if ((field == "allow" || field == "disallow") && !current.agents.empty()) {
      // Rules before the first User-agent line belong to nobody and never get here.
      current.rules.push_back(Rule{field == "allow", robots_path_form(value)});
      current_has_rules = true;
    }
  }
  if (!current.agents.empty()) groups.push_back(std::move(current));
  return groups;
}

// Scores how closely a group names the agent: -1 for not at all, 0 for "*", otherwise the
// character count of its longest name found in the agent text. A group listing both "*" and a
// matching six-letter name scores 6.
long group_specificity(const Group& group, const std::string& agent_text) {
  long best = -1;
  for (const auto& agent : group.agents) {
    long score = -1;
    if (agent == "*") {
      score = 0;
    } else if (agent_text.find(agent) != std::string::npos) {
      score = static_cast<long>(character_count(agent));
    }
    best = std::max(best, score);
  }
  return best;
}

// The path ("/" when empty, without ";" parameters), then "?" and the query when there is one,
// in the form patterns are compared in.
std::string match_target(std::string_view url) {
  const UrlParts parts = split_url(url);
  std::string target = parts.path.empty() ? "/" : parts.path;
  if (!parts.query.empty()) target += "?" + parts.query;
  return robots_path_form(target);
}

// Whether `target` begins with `pattern`, each "*" standing for any run; anchored patterns must
// also end at the target's end. Literal pieces are placed leftmost, which is exact when "*" is the
// only wildcard, and keeps the work linear in the pattern's length (no backtracking).
bool pattern_matches(std::string_view pattern, bool anchored, std::string_view target) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t star = pattern.find('*'); star != std::string_view::npos; star = pattern.find('*', start)) {
    pieces.push_back(pattern.substr(start, star - start));
    start = star + 1;
  }
  // A pattern ending in "*" leaves an empty last piece, which the tail checks accept at once.
  pieces.push_back(pattern.substr(start));

  // Without a "*" there is one piece: a plain prefix test, or equality when anchored.
  if (pieces.size() == 1) return anchored ? target == pattern : target.substr(0, pattern.size()) == pattern;
  if (target.substr(0, pieces.front().size()) != pieces.front()) return false;
  std::size_t position = pieces.front().size();
  const std::size_t last = pieces.size() - 1;
  for (std::size_t i = 1; i < last; ++i) {
    if (pieces[i].empty()) continue;
    const auto found = target.find(pieces[i], position);
    if (found == std::string_view::npos) return false;
    // The next piece must start after this one, so pieces cannot overlap.
    position = found + pieces[i].size();
  }
  const std::string_view tail = pieces[last];
  if (!anchored) return tail.empty() || target.find(tail, position) != std::string_view::npos;
  // The size test stops the tail from reusing characters already matched: "/a*a" anchored must not
  // match "/a", where position is 2 and the tail needs one more character.
  return target.size() >= position + tail.size() && target.substr(target.size() - tail.size()) == tail;
}

}  // namespace

// Keeps everything up to and including the last line break, so text without a break becomes empty.
// A cut between \r and \n loses nothing, as \r alone ends a line.
std::string_view without_unfinished_last_line(std::string_view content) {
  std::size_t complete = 0;
  for (std::size_t at = 0; at < content.size();) {
    const std::size_t break_length = line_break_length(content, at);
    at += break_length == 0 ? 1 : break_length;
    if (break_length != 0) complete = at;
  }
  return content.substr(0, complete);
}

bool _robots_can_fetch(std::string_view content, std::string_view url, std::string_view user_agent) {
  std::string target;
  try {
    target = match_target(url);
  } catch (const UrlError&) {
    // An address that cannot be split cannot be compared with rules, so it is refused.
    return false;
  }

  const std::vector<Group> groups = parse_groups(content);
  const std::string agent_text = text::lower_case(user_agent);
  long best_specificity = -1;
  std::vector<const Group*> selected;
  for (const auto& group : groups) {
    const long specificity = group_specificity(group, agent_text);
    if (specificity < 0 || specificity < best_specificity) continue;
    // A closer match discards the groups kept so far, while equal scores accumulate, so rules
    // split over several groups for one agent are judged together.
    if (specificity > best_specificity) selected.clear();
    best_specificity = specificity;
    // Points into groups, which must not change while the selection is in use.
    selected.push_back(&group);
  }

  long best_score = -1;
  // Stands when no group applies or no rule matches.
  bool best_allows = true;
  for (const Group* group : selected) {
    for (const Rule& rule : group->rules) {
      // An empty Disallow forbids nothing; as a prefix it would match every address.
      if (rule.pattern.empty()) continue;
      std::string_view pattern = rule.pattern;
      const bool anchored = pattern.back() == '$';
      if (anchored) pattern.remove_suffix(1);
      if (!pattern_matches(pattern, anchored, target)) continue;
      // The length without "*" and the closing "$" is the rank: for "/a/b/c", allowing "/a/b"
      // scores 4 and beats disallowing "/a" with 2, whatever their order in the file.
      const long score =
          static_cast<long>(pattern.size()) - static_cast<long>(std::count(pattern.begin(), pattern.end(), '*'));
      if (score > best_score) {
        best_score = score;
        best_allows = rule.allow;
      } else if (score == best_score && rule.allow) {
        // On a tie the allowing rule wins, also when the disallowing one came first.
        best_allows = true;
      }
    }
  }
  return best_allows;
}

}  // namespace ft
