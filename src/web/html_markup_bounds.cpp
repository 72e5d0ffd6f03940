#include "web/html_markup_bounds.h"

#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/ascii.h"

namespace ft {

namespace {

using Names = std::unordered_set<std::string_view>;

// The tag groups of the HTML tree construction rules that decide how deep a page nests.
const Names VOID_ELEMENTS = {"area", "base",  "basefont", "bgsound", "br",   "col",   "embed",  "frame", "hr", "image",
                             "img",  "input", "keygen",   "link",    "meta", "param", "source", "track", "wbr"};
// Their content is text up to their own end tag; none of them stays open.
const Names RAW_TEXT_ELEMENTS = {"script", "style", "xmp", "iframe", "noembed", "noframes", "textarea", "title"};
// Merged into the one element of each kind the parser makes.
const Names DOCUMENT_ELEMENTS = {"html", "head", "body", "frameset"};
const Names FORMATTING_ELEMENTS = {"a",    "b", "big",   "code",   "em",     "font", "i",
                                   "nobr", "s", "small", "strike", "strong", "tt",   "u"};
const Names CLOSES_PARAGRAPH = {
    "address",  "article",    "aside",   "blockquote", "center", "details", "dialog", "dir",  "div",      "dl",
    "fieldset", "figcaption", "figure",  "footer",     "header", "hgroup",  "main",   "menu", "nav",      "ol",
    "p",        "section",    "summary", "ul",         "h1",     "h2",      "h3",     "h4",   "h5",       "h6",
    "pre",      "listing",    "form",    "table",      "hr",     "li",      "dd",     "dt",   "plaintext"};
// Elements that open a list of formatting elements of their own.
const Names MARKER_ELEMENTS = {"applet", "caption", "marquee", "object", "td", "th", "template"};
const Names SCOPE_BOUNDARIES = {"applet", "caption",  "html",          "table", "td", "th", "marquee",
                                "object", "template", "foreignobject", "desc",  "mi", "mo", "mn",
                                "ms",     "mtext",    "annotation-xml"};
const Names TABLE_SCOPE_BOUNDARIES = {"html", "table", "template"};
const Names TABLE_PARTS = {"table", "caption", "tbody", "thead", "tfoot", "tr", "td", "th"};
// An end tag of no special element stops at any of these instead of closing what lies beneath.
const Names SPECIAL_ELEMENTS = {
    "address",  "applet",   "area",     "article", "aside",   "base",     "basefont",   "bgsound", "blockquote",
    "body",     "br",       "button",   "caption", "center",  "col",      "colgroup",   "dd",      "details",
    "dir",      "div",      "dl",       "dt",      "embed",   "fieldset", "figcaption", "figure",  "footer",
    "form",     "frame",    "frameset", "h1",      "h2",      "h3",       "h4",         "h5",      "h6",
    "head",     "header",   "hgroup",   "hr",      "html",    "iframe",   "img",        "input",   "keygen",
    "li",       "link",     "listing",  "main",    "marquee", "menu",     "meta",       "nav",     "noembed",
    "noframes", "noscript", "object",   "ol",      "p",       "param",    "plaintext",  "pre",     "script",
    "section",  "select",   "source",   "style",   "summary", "table",    "tbody",      "td",      "template",
    "textarea", "tfoot",    "th",       "thead",   "title",   "tr",       "track",      "ul",      "wbr",
    "xmp"};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// How deep the parser will nest the page, followed tag by tag with the rules that open and close
// elements. It is an estimate that errs high: what matters is that gumbo's stack of open elements
// and list of formatting elements stay near MAX_ELEMENT_DEPTH whatever the markup does.
class NestingEstimate {
 public:
  // Whether the element may nest; false when it is to be closed at once.
  bool open(const std::string& name, bool self_closing, std::size_t attributes_hash) {
    if (DOCUMENT_ELEMENTS.contains(name)) return true;
    close_implied_by(name);
    if (VOID_ELEMENTS.contains(name) || RAW_TEXT_ELEMENTS.contains(name)) return true;
    if (self_closing && in_foreign_content()) return true;
    if (depth() >= MAX_ELEMENT_DEPTH) {
      ++closed_at_once_[name];
      return false;
    }
    if (FORMATTING_ELEMENTS.contains(name)) add_formatting(name, attributes_hash);
    push(name);
    return true;
  }

  // Whether the end tag stays; false for the end tag of an element that was closed at once.
  bool close(const std::string& name) {
    if (auto owed = closed_at_once_.find(name); owed != closed_at_once_.end() && owed->second > 0) {
      --owed->second;
      return false;
    }
    if (DOCUMENT_ELEMENTS.contains(name)) return true;
    if (FORMATTING_ELEMENTS.contains(name)) {
      close_formatting(name);
    } else if (TABLE_PARTS.contains(name)) {
      close_if_open(name, TABLE_SCOPE_BOUNDARIES);
    } else if (SPECIAL_ELEMENTS.contains(name)) {
      close_if_open(name, SCOPE_BOUNDARIES);
    } else {
      close_if_open(name, SPECIAL_ELEMENTS);
    }
    return true;
  }

 private:
  struct Formatting {
    std::string name;  // empty for a marker
    std::size_t attributes_hash = 0;
  };

  // Formatting elements count twice, on the stack and in the list that the parser reopens
  // whenever text follows.
  std::size_t depth() const { return stack_.size() + formatting_count_; }

  bool in_foreign_content() const { return is_open("svg") || is_open("math"); }

  bool is_open(const std::string& name) const {
    auto found = open_counts_.find(name);
    return found != open_counts_.end() && found->second > 0;
  }

  void push(const std::string& name) {
    stack_.push_back(name);
    ++open_counts_[name];
    if (MARKER_ELEMENTS.contains(name)) formatting_.push_back({});
  }

  void pop() {
    const std::string name = std::move(stack_.back());
    stack_.pop_back();
    --open_counts_[name];
    if (MARKER_ELEMENTS.contains(name)) clear_formatting_to_marker();
  }

  // Pops everything from the top down to the nearest open `name`, unless a boundary comes first.
  void close_if_open(const std::string& name, const Names& boundaries) {
    if (!is_open(name)) return;
    for (std::size_t i = stack_.size(); i > 0; --i) {
      if (stack_[i - 1] == name) {
        while (stack_.size() >= i) pop();
        return;
      }
      if (boundaries.contains(stack_[i - 1])) return;
    }
  }

  void close_implied_by(const std::string& name) {
    static const Names button_scope = [] {
      Names boundaries = SCOPE_BOUNDARIES;
      boundaries.insert("button");
      return boundaries;
    }();
    static const Names list_scope = [] {
      Names boundaries = SCOPE_BOUNDARIES;
      boundaries.insert({"ol", "ul"});
      return boundaries;
    }();
    if (CLOSES_PARAGRAPH.contains(name)) close_if_open("p", button_scope);
    if (name == "li") close_if_open("li", list_scope);
    if (name == "dd" || name == "dt") {
      close_if_open("dd", SCOPE_BOUNDARIES);
      close_if_open("dt", SCOPE_BOUNDARIES);
    }
    if (name == "option" || name == "optgroup") close_if_open("option", SCOPE_BOUNDARIES);
    if (name == "optgroup") close_if_open("optgroup", SCOPE_BOUNDARIES);
    if (name == "tr" || name == "td" || name == "th" || name == "tbody" || name == "thead" || name == "tfoot") {
      close_if_open("td", TABLE_SCOPE_BOUNDARIES);
      close_if_open("th", TABLE_SCOPE_BOUNDARIES);
    }
    if (name == "tr" || name == "tbody" || name == "thead" || name == "tfoot")
      close_if_open("tr", TABLE_SCOPE_BOUNDARIES);
    if (name == "tbody" || name == "thead" || name == "tfoot") {
      for (const char* section : {"tbody", "thead", "tfoot"}) close_if_open(section, TABLE_SCOPE_BOUNDARIES);
    }
    // A second link or nobr closes the first.
    if (name == "a" || name == "nobr") close_formatting(name);
  }

  std::size_t last_marker_end() const {
    for (std::size_t i = formatting_.size(); i > 0; --i) {
      if (formatting_[i - 1].name.empty()) return i;
    }
    return 0;
  }

  // Three equal entries after the last marker are the most the list keeps; a fourth drops the
  // earliest of them.
  void add_formatting(const std::string& name, std::size_t attributes_hash) {
    std::size_t equal = 0, earliest = formatting_.size();
    for (std::size_t i = formatting_.size(); i > last_marker_end(); --i) {
      const Formatting& entry = formatting_[i - 1];
      if (entry.name == name && entry.attributes_hash == attributes_hash) {
        ++equal;
        earliest = i - 1;
      }
    }
    if (equal >= 3) {
      formatting_.erase(formatting_.begin() + static_cast<std::ptrdiff_t>(earliest));
      --formatting_count_;
    }
    formatting_.push_back({name, attributes_hash});
    ++formatting_count_;
  }

  // A formatting element's end tag takes it off the list and the stack. Special elements above it
  // stay open (the parser moves them rather than closing them); anything else above it closes.
  void close_formatting(const std::string& name) {
    remove_formatting(name);
    if (!is_open(name)) return;
    bool special_above = false;
    for (std::size_t i = stack_.size(); i > 0; --i) {
      if (stack_[i - 1] != name) {
        special_above = special_above || SPECIAL_ELEMENTS.contains(stack_[i - 1]);
        continue;
      }
      if (!special_above) {
        while (stack_.size() >= i) pop();
      } else {
        --open_counts_[name];
        stack_.erase(stack_.begin() + static_cast<std::ptrdiff_t>(i - 1));
      }
      return;
    }
  }

  void remove_formatting(const std::string& name) {
    for (std::size_t i = formatting_.size(); i > 0; --i) {
      if (formatting_[i - 1].name.empty()) return;
      if (formatting_[i - 1].name == name) {
        formatting_.erase(formatting_.begin() + static_cast<std::ptrdiff_t>(i - 1));
        --formatting_count_;
        return;
      }
    }
  }

  void clear_formatting_to_marker() {
    while (!formatting_.empty()) {
      const bool marker = formatting_.back().name.empty();
      if (!marker) --formatting_count_;
      formatting_.pop_back();
      if (marker) return;
    }
  }

  std::vector<std::string> stack_;  // open elements, bottom first
  std::unordered_map<std::string, std::size_t> open_counts_;
  std::vector<Formatting> formatting_;
  std::size_t formatting_count_ = 0;                             // entries of formatting_ that are not markers
  std::unordered_map<std::string, std::size_t> closed_at_once_;  // end tags still to drop, by name
};

// One tag as the HTML tokenizer reads it, from its "<" to just after its ">".
struct Tag {
  std::size_t name_end = 0;
  std::size_t end = std::string_view::npos;  // npos: the page ends inside the tag
  std::size_t kept_attributes_end = 0;       // just after the last attribute within the cap
  std::size_t attribute_count = 0;
  bool self_closing = false;
};

// `name_start` is the first letter of the name.
Tag read_tag(std::string_view html, std::size_t name_start) {
  Tag tag;
  std::size_t at = name_start;
  while (at < html.size() && !is_space(html[at]) && html[at] != '/' && html[at] != '>') ++at;
  tag.name_end = tag.kept_attributes_end = at;
  while (at < html.size()) {
    const char c = html[at];
    if (is_space(c)) {
      ++at;
    } else if (c == '/') {
      ++at;
      tag.self_closing = at < html.size() && html[at] == '>';
    } else if (c == '>') {
      tag.end = at + 1;
      return tag;
    } else {
      tag.self_closing = false;
      ++at;  // a name may begin with "="
      while (at < html.size() && !is_space(html[at]) && html[at] != '/' && html[at] != '>' && html[at] != '=') ++at;
      std::size_t after_name = at;
      while (after_name < html.size() && is_space(html[after_name])) ++after_name;
      if (after_name < html.size() && html[after_name] == '=') {
        at = after_name + 1;
        while (at < html.size() && is_space(html[at])) ++at;
        if (at < html.size() && (html[at] == '"' || html[at] == '\'')) {
          const std::size_t closing = html.find(html[at], at + 1);
          if (closing == std::string_view::npos) return tag;
          at = closing + 1;
        } else {
          while (at < html.size() && !is_space(html[at]) && html[at] != '>') ++at;
        }
      }
      if (++tag.attribute_count <= MAX_ATTRIBUTES_PER_ELEMENT) tag.kept_attributes_end = at;
    }
  }
  return tag;
}

// Just after the comment that begins with "<!--" before `body`.
std::size_t comment_end(std::string_view html, std::size_t body) {
  if (html.substr(body, 1) == ">") return body + 1;
  if (html.substr(body, 2) == "->") return body + 2;
  for (std::size_t at = html.find("--", body); at != std::string_view::npos; at = html.find("--", at + 1)) {
    if (html.substr(at + 2, 1) == ">") return at + 3;
    if (html.substr(at + 2, 2) == "!>") return at + 4;
  }
  return html.size();
}

// Where the end tag of a raw text element begins, or the end of the page.
std::size_t raw_text_end(std::string_view html, std::size_t from, std::string_view name) {
  for (std::size_t at = html.find("</", from); at != std::string_view::npos; at = html.find("</", at + 2)) {
    const std::size_t after = at + 2 + name.size();
    if (after <= html.size() && ascii_lower(html.substr(at + 2, name.size())) == name &&
        (after == html.size() || is_space(html[after]) || html[after] == '/' || html[after] == '>')) {
      return at;
    }
  }
  return html.size();
}

std::size_t after_next_greater_than(std::string_view html, std::size_t from) {
  const std::size_t at = html.find('>', from);
  return at == std::string_view::npos ? html.size() : at + 1;
}

}  // namespace

std::string bound_html_markup(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  std::size_t copied = 0;  // html before this is in `out`
  auto replace = [&](std::size_t from, std::size_t to, std::string_view with) {
    out.append(html.substr(copied, from - copied));
    out.append(with);
    copied = to;
  };

  NestingEstimate nesting;
  std::unordered_set<std::string> document_elements_seen;
  std::size_t at = 0;
  while ((at = html.find('<', at)) != std::string_view::npos) {
    const std::string_view rest = html.substr(at);
    if (rest.starts_with("<!--")) {
      at = comment_end(html, at + 4);
    } else if (rest.starts_with("<!") || rest.starts_with("<?")) {
      at = after_next_greater_than(html, at + 2);
    } else if (rest.starts_with("</") && rest.size() > 2 && is_ascii_letter(rest[2])) {
      const Tag tag = read_tag(html, at + 2);
      if (tag.end == std::string_view::npos) break;
      const std::string name = ascii_lower(html.substr(at + 2, tag.name_end - at - 2));
      if (!nesting.close(name)) {
        replace(at, tag.end, "");
      } else if (tag.attribute_count > MAX_ATTRIBUTES_PER_ELEMENT) {
        replace(at, tag.end, "</" + name + ">");  // an end tag's attributes mean nothing
      }
      at = tag.end;
    } else if (rest.starts_with("</")) {
      at = after_next_greater_than(html, at + 2);
    } else if (rest.size() > 1 && is_ascii_letter(rest[1])) {
      const Tag tag = read_tag(html, at + 1);
      if (tag.end == std::string_view::npos) {
        // The parser drops a tag the page ends in, only after reading all its attributes.
        replace(at, html.size(), "");
        break;
      }
      const std::string name = ascii_lower(html.substr(at + 1, tag.name_end - at - 1));
      // The parser adds a repeated html or body tag's attributes to the first one's, comparing each
      // with all it holds so far: only the first of each is worth reading.
      if ((name == "html" || name == "body") && !document_elements_seen.insert(name).second) {
        replace(at, tag.end, "");
        at = tag.end;
        continue;
      }
      const std::size_t attributes_hash =
          std::hash<std::string_view>{}(html.substr(tag.name_end, tag.end - tag.name_end));
      const bool nests = nesting.open(name, tag.self_closing, attributes_hash);
      const bool cut = tag.attribute_count > MAX_ATTRIBUTES_PER_ELEMENT;
      if (cut || !nests) {
        std::string bounded(cut ? html.substr(at, tag.kept_attributes_end - at) : html.substr(at, tag.end - at));
        if (cut) bounded += tag.self_closing ? "/>" : ">";
        if (!nests) bounded += "</" + name + ">";
        replace(at, tag.end, bounded);
      }
      at = tag.end;
      if (name == "plaintext") break;
      if (RAW_TEXT_ELEMENTS.contains(name)) at = raw_text_end(html, at, name);
    } else {
      ++at;
    }
  }
  out.append(html.substr(copied));
  return out;
}

}  // namespace ft
