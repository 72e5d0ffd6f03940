/*
 * Checks _robots_can_fetch, which takes the text of a robots.txt, a full URL and an agent text and
 * says whether the fetch is allowed. No server takes part: two tables of MatchCase rows put each
 * path behind SITE and compare the answer for USER_AGENT. One table covers the choice of group and
 * the matching of patterns, the other the spelling of percent escapes. The remaining tests vary
 * the agent text and feed in huge or broken input.
 */
#include <gtest/gtest.h>

#include <string>

#include "directory/robots_rules.h"
#include "directory/user_agent.h"

namespace ft {
namespace {

// Has no slash at the end, so a row with an empty path gives a URL without any path.
constexpr const char* SITE = "https://dir.example.com";

struct MatchCase {
  const char* label;
  std::string content;
  std::string path;  // appended to kSite
  bool allowed;
};

// The group is chosen before its rules are weighed. A group that names part of the agent text
// beats the star group even when it holds no rules. Star groups are pooled, and an empty agent
// value counts as a star. An agent line opens a new group only once the group before it has a
// rule; a blank line changes nothing.
TEST(RobotsCanFetch, FollowsGroupsRulesAndPatterns) {
  const MatchCase cases[] = {
      {"empty file", "", "/x", true},
      {"only comments", "# nothing\n   # here\n", "/x", true},
      {"star disallows root", "User-agent: *\nDisallow: /\n", "/page", false},
      {"specific group outranks star",
       "User-agent: *\nDisallow: /\n\nUser-agent: TallowfenDirectoryExtractor\nAllow: /\n", "/page", true},
      {"browser-like prefix matches Chrome group", "User-agent: *\nAllow: /\n\nUser-agent: Chrome\nDisallow: /\n",
       "/page", false},
      {"unrelated agent group is passed over", "User-agent: Googlebot\nDisallow: /\n", "/page", true},
      {"rule before any agent is ignored", "Disallow: /\nUser-agent: *\nAllow: /x\n", "/page", true},
      {"two star groups pool their rules",
       "User-agent: *\nAllow: /a\n\nUser-agent: Other\nDisallow: /\n\nUser-agent: *\nDisallow: /private\n",
       "/private/1", false},
      {"consecutive agents share one group", "User-agent: Googlebot\nUser-agent: *\nDisallow: /x\n", "/x", false},
      {"agent after rules opens a new group", "User-agent: *\nDisallow: /x\nUser-agent: Googlebot\nAllow: /x\n", "/x",
       false},
      {"group without rules still wins on specificity", "User-agent: *\nDisallow: /\nUser-agent: Tallowfen\n", "/page",
       true},
      {"blank lines do not separate agents", "User-agent: Tallowfen\n\nUser-agent: *\nDisallow: /\n", "/page", false},
      {"longest match decides", "User-agent: *\nDisallow: /shop\nAllow: /shop/open\n", "/shop/open/1", true},
      {"longer disallow beats shorter allow", "User-agent: *\nAllow: /shop\nDisallow: /shop/closed\n", "/shop/closed",
       false},
      {"allow wins a tie", "User-agent: *\nAllow: /p*\nDisallow: /p\n", "/page", true},
      {"anchored extension forbids exact end", "User-agent: *\nDisallow: /*.php$\n", "/index.php", false},
      {"anchored extension spares a query", "User-agent: *\nDisallow: /*.php$\n", "/index.php?x=1", true},
      {"prefix includes the query", "User-agent: *\nDisallow: /search\n", "/search?q=1", false},
      {"star question mark forbids a query", "User-agent: *\nDisallow: /*?\n", "/list?page=2", false},
      {"star question mark spares no query", "User-agent: *\nDisallow: /*?\n", "/list", true},
      {"empty query is not part of the target", "User-agent: *\nDisallow: /*?\n", "/list?", true},
      {"fragment never takes part", "User-agent: *\nDisallow: /a$\n", "/a#b", false},
      {"empty path reads as slash", "User-agent: *\nDisallow: /$\n", "", false},
      {"field names in any case", "USER-AGENT: *\nDISALLOW: /x\n", "/x", false},
      {"agent values compared lower-cased", "User-agent: TALLOWFENDIRECTORYEXTRACTOR\nDisallow: /\n", "/x", false},
      {"patterns keep their case", "User-agent: *\nDisallow: /Private\n", "/private", true},
      {"hash starts a comment inside a pattern", "User-agent: *\nDisallow: /a#b\n", "/abc", false},
      {"empty disallow forbids nothing", "User-agent: *\nDisallow:\n", "/x", true},
      {"dot is literal", "User-agent: *\nDisallow: /a.b\n", "/axb", true},
      {"dollar inside a pattern is literal", "User-agent: *\nDisallow: /c$d\n", "/c$d/e", false},
      {"star in the middle", "User-agent: *\nDisallow: /a*/edit\n", "/a/b/c/edit/x", false},
      {"star in the middle needs the rest", "User-agent: *\nDisallow: /a*/edit\n", "/a/b/c/view", true},
      {"anchored star needs the tail at the end", "User-agent: *\nDisallow: /*/edit$\n", "/x/edit/edit", false},
      {"anchored star rejects a longer tail", "User-agent: *\nDisallow: /*/edit$\n", "/x/edit/more", true},
      {"stars do not count toward length", "User-agent: *\nDisallow: /****a\nAllow: /ba\n", "/ba", true},
      {"path parameters are not part of the path", "User-agent: *\nDisallow: /p;x\n", "/p;x", true},
      {"lines without colon are skipped", "User-agent *\nDisallow /\nUser-agent: *\nAllow: /\n", "/x", true},
      {"other fields neither open nor close groups",
       "User-agent: *\nCrawl-delay: 5\nSitemap: https://x/s.xml\nDisallow: /x\n", "/x", false},
      {"carriage-return line breaks", "User-agent: *\rDisallow: /x\r", "/x", false},
      {"byte-order mark is not part of the first field", "\xEF\xBB\xBFUser-agent: *\nDisallow: /\n", "/page", false},
      {"only a leading byte-order mark is dropped",
       "User-agent: *\n\xEF\xBB\xBF"
       "Disallow: /\n",
       "/page", true},
      {"empty agent value scores like star", "User-agent:\nDisallow: /a\n\nUser-agent: *\nDisallow: /b\n", "/a", false},
  };
  for (const auto& c : cases) {
    // What is matched is the path plus a query that is not empty; the fragment and ;parameters are
    // cut off first. So /a#b is matched as /a and meets /a$, while /p;x becomes /p, which the rule
    // /p;x does not cover.
    EXPECT_EQ(_robots_can_fetch(c.content, std::string(SITE) + c.path, USER_AGENT), c.allowed) << c.label;
  }
}

// Rules and targets meet in one percent-encoded form: non-ASCII text as its UTF-8 escapes, hex
// digits in upper case, escapes of unreserved characters decoded, reserved escapes kept.
TEST(RobotsCanFetch, ComparesPathsInOnePercentEncodedForm) {
  const MatchCase cases[] = {
      {"raw rule covers encoded target", "User-agent: *\nDisallow: /caf\xC3\xA9\n", "/caf%C3%A9", false},
      {"encoded rule covers raw target", "User-agent: *\nDisallow: /caf%C3%A9\n", "/caf\xC3\xA9/menu", false},
      {"lower-case hex in the rule", "User-agent: *\nDisallow: /caf%c3%a9\n", "/caf%C3%A9", false},
      {"lower-case hex in the target", "User-agent: *\nDisallow: /caf%C3%A9\n", "/caf%c3%a9", false},
      {"escaped tilde in the rule", "User-agent: *\nDisallow: /%7Euser\n", "/~user/home", false},
      {"escaped tilde in the target", "User-agent: *\nDisallow: /~user\n", "/%7euser", false},
      {"escaped letters and digits", "User-agent: *\nDisallow: /%41%62%63%31\n", "/Abc1", false},
      {"escaped slash is not a slash", "User-agent: *\nDisallow: /a%2Fb\n", "/a/b", true},
      {"slash is not an escaped slash", "User-agent: *\nDisallow: /a/b\n", "/a%2Fb", true},
      {"escaped slash matches itself in any case", "User-agent: *\nDisallow: /a%2fb\n", "/a%2Fb", false},
      {"escaped question mark is not a query", "User-agent: *\nDisallow: /a%3Fb\n", "/a?b", true},
      {"escaped star is no wildcard", "User-agent: *\nDisallow: /%2A.pdf\n", "/x.pdf", true},
      {"escaped star matches itself", "User-agent: *\nDisallow: /%2A.pdf\n", "/%2a.pdf", false},
      {"escaped dollar is no anchor", "User-agent: *\nDisallow: /a%24\n", "/a", true},
      {"space in a rule", "User-agent: *\nDisallow: /a b\n", "/a%20b", false},
      {"encoded query", "User-agent: *\nDisallow: /search?q=caf\xC3\xA9\n", "/search?q=caf%C3%A9&p=2", false},
      {"stray percent sign", "User-agent: *\nDisallow: /100%\n", "/100%25", false},
      {"unrelated escapes still differ", "User-agent: *\nDisallow: /caf%C3%A8\n", "/caf%C3%A9", true},
      {"equal rules in two spellings tie and allow wins", "User-agent: *\nDisallow: /caf\xC3\xA9\nAllow: /caf%c3%a9\n",
       "/caf%C3%A9", true},
      {"wildcards still work around escapes", "User-agent: *\nDisallow: /*%7E*.php$\n", "/a/~b/c.php", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(_robots_can_fetch(c.content, std::string(SITE) + c.path, USER_AGENT), c.allowed) << c.label;
  }
}

TEST(RobotsCanFetch, ChoosesGroupsByTheGivenAgentText) {
  const std::string rules = "User-agent: *\nDisallow: /\n\nUser-agent: friendlybot\nAllow: /\n";
  // The group name is looked for inside the agent text without regard to case. OtherBot holds no
  // group's name and falls back to the star group, which forbids everything.
  EXPECT_TRUE(_robots_can_fetch(rules, "https://a.example/x", "Mozilla FriendlyBot/2"));
  EXPECT_FALSE(_robots_can_fetch(rules, "https://a.example/x", "OtherBot"));
}

TEST(RobotsCanFetch, UnreadableInputGivesAVerdictWithoutHanging) {
  std::string garbage;
  // 7919 is odd, so each run of 256 bytes holds every byte value once, line breaks and colons
  // included. User-agent has the letter e twice within ten bytes, so no group can open and nothing
  // is forbidden.
  for (int i = 0; i < 200000; ++i) garbage += static_cast<char>((i * 7919) % 256);
  EXPECT_TRUE(_robots_can_fetch(garbage, "https://a.example/x", USER_AGENT));

  const std::string endless_line(10 * 1024 * 1024, 'a');
  EXPECT_TRUE(_robots_can_fetch("User-agent: *\n" + endless_line, "https://a.example/x", USER_AGENT));

  // At 31 bytes a line this makes about 338,000 equal rules. The first target matches none of
  // them, the second matches each.
  std::string many_rules = "User-agent: *\n";
  while (many_rules.size() < 10 * 1024 * 1024) many_rules += "Disallow: /private/area/number\n";
  EXPECT_TRUE(_robots_can_fetch(many_rules, "https://a.example/public", USER_AGENT));
  EXPECT_FALSE(_robots_can_fetch(many_rules, "https://a.example/private/area/number/7", USER_AGENT));

  // A run of stars means the same as one star. The first path ends in b, and the stars after b
  // accept that nothing follows. The second path offers 5000 places for the c but has no d at its
  // end; trying each star against each place would take far too long.
  const std::string stars(20000, '*');
  EXPECT_FALSE(_robots_can_fetch("User-agent: *\nDisallow: /" + stars + "b" + stars + "$\n",
                                 "https://a.example/" + std::string(5000, 'a') + "b", USER_AGENT));
  EXPECT_TRUE(_robots_can_fetch("User-agent: *\nDisallow: /" + stars + "c" + stars + "d$\n",
                                "https://a.example/" + std::string(5000, 'c') + "x", USER_AGENT));

  // The rules allow everything, so the refusal comes from the URL alone: one that cannot be parsed
  // is not to be fetched.
  EXPECT_FALSE(_robots_can_fetch("User-agent: *\nAllow: /\n", "https://[bad/x", USER_AGENT));
}

}  // namespace
}  // namespace ft
