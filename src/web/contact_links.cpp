#include "web/contact_links.h"

#include <algorithm>
#include <exception>
#include <tuple>
#include <unordered_set>

#include "core/ascii.h"
#include "core/percent_encoding.h"
#include "core/text.h"
#include "core/url_parts.h"
#include "core/utf8.h"
#include "web/html_contacts.h"
#include "web/html_document.h"

namespace ft {

namespace {

// ASCII lower-casing is enough here: no other character lower-cases to a letter of the words
// and extensions compared against (the Kelvin sign's "k" occurs in none of them).
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && ascii_lower(text.substr(0, prefix.size())) == prefix;
}

std::string without_www(std::string_view host) {
  if (host.starts_with("www.")) host.remove_prefix(4);
  return std::string(host);
}

std::string site_host(std::string_view url) { return without_www(split_authority(split_url(url).authority).host); }

struct Candidate {
  std::tuple<int, int, int> key;
  std::string link;
};

// The page's own links that name a relevant topic in their path or text. A link the URL parser
// cannot read ends the walk; what was kept so far stays.
void add_real_links(std::string_view html, std::string_view base_url, std::vector<Candidate>& candidates) {
  try {
    HtmlDocument document(html);
    int number = -1;
    for (const HtmlElement& anchor : document.elements_by_tag("a")) {
      std::optional<std::string_view> href_attribute = anchor.attribute("href");
      if (!href_attribute) continue;
      ++number;
      std::string href = clean_text(*href_attribute);
      if (href.empty() || starts_with_ignoring_case(href, "mailto:") || starts_with_ignoring_case(href, "tel:") ||
          starts_with_ignoring_case(href, "javascript:") || href.front() == '#') {
        continue;
      }
      std::string link_text = ascii_lower(clean_text(anchor.text()));
      std::string full_link = _canonical_link(resolve_reference(base_url, href));
      std::optional<int> group = _contact_priority(percent_decode(split_url(full_link).path) + " " + link_text);
      if (group) candidates.push_back({{0, *group, number}, std::move(full_link)});
    }
  } catch (const std::exception&) {
  }
}

void add_guesses(std::string_view base_url, std::vector<Candidate>& candidates) {
  for (int number = 0; number < static_cast<int>(COMMON_CONTACT_PATHS.size()); ++number) {
    candidates.push_back(
        {{1, number, number}, _canonical_link(resolve_reference(base_url, COMMON_CONTACT_PATHS[number]))});
  }
}

bool is_on_site(const std::string& link, const std::string& base_host) {
  UrlParts parts = split_url(link);
  return (parts.scheme == "http" || parts.scheme == "https") && site_host(link) == base_host;
}

}  // namespace

std::optional<int> _contact_priority(std::string_view value) {
  std::string text = ascii_lower(clean_text(value));
  std::replace(text.begin(), text.end(), '-', ' ');
  std::replace(text.begin(), text.end(), '_', ' ');
  for (int group = 0; group < static_cast<int>(CONTACT_LINK_GROUPS.size()); ++group) {
    for (const auto& word : CONTACT_LINK_GROUPS[group]) {
      if (text.find(word) != std::string::npos) return group;
    }
  }
  return std::nullopt;
}

bool _is_contact_page(std::string_view url) {
  std::optional<int> group = _contact_priority(ascii_lower(percent_decode(split_url(url).path)));
  return group && *group <= 1;
}

bool _looks_like_html_page(std::string_view url) {
  static const std::array<std::string_view, 17> non_page_extensions = {"pdf",  "doc", "docx", "xls",  "xlsx", "zip",
                                                                       "rar",  "7z",  "jpg",  "jpeg", "png",  "gif",
                                                                       "webp", "svg", "css",  "js",   "xml"};
  const std::string path = ascii_lower(split_url(url).path);
  // An extension counts where it ends the path (or precedes a final line break) or a segment.
  auto ends_segment = [&](std::size_t at) {
    return at == path.size() || path[at] == '/' || (at + 1 == path.size() && path[at] == '\n');
  };
  for (std::size_t dot = path.find('.'); dot != std::string::npos; dot = path.find('.', dot + 1)) {
    std::string_view rest = std::string_view(path).substr(dot + 1);
    for (std::string_view extension : non_page_extensions) {
      if (rest.substr(0, extension.size()) == extension && ends_segment(dot + 1 + extension.size())) return false;
    }
  }
  return true;
}

std::vector<std::string> collect_links(std::string_view html, std::string_view base_url, int limit) {
  // The links carry parts of the base, and an address from outside may hold bytes that are not UTF-8.
  const std::string base = repair_utf8(base_url, Utf8Repair::replace_each_part);
  const std::string base_host = site_host(base);
  // Without a host the page has no site to stay on, and every link would lack one too.
  if (base_host.empty()) return {};
  std::vector<Candidate> candidates;
  add_real_links(html, base, candidates);
  add_guesses(base, candidates);
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.key < b.key; });

  const std::size_t wanted = static_cast<std::size_t>(std::max(limit, 1));
  std::vector<std::string> kept;
  // A page may carry a hundred thousand links: looking each up in the kept list would cost the
  // square of their number.
  std::unordered_set<std::string_view> seen;
  for (const Candidate& candidate : candidates) {
    if (kept.size() == wanted) break;
    if (!seen.contains(candidate.link) && is_on_site(candidate.link, base_host) &&
        _looks_like_html_page(candidate.link)) {
      seen.insert(candidate.link);
      kept.push_back(candidate.link);
    }
  }
  return kept;
}

}  // namespace ft
