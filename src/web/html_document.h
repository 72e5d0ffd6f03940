#pragma once
// A parsed HTML page: a small RAII wrapper over gumbo, the lenient HTML5 parser. Malformed markup,
// invalid UTF-8 and stray bytes are all tolerated; character references in text and attribute
// values come out decoded, a numeric one past U+10FFFF as U+FFFD. The markup is first held within
// the bounds of html_markup_bounds.h, so that any page parses in time linear in its size.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct GumboInternalNode;
struct GumboInternalOutput;

namespace ft {

// One element of a live HtmlDocument; a cheap handle that is valid while its document lives.
class HtmlElement {
 public:
  // Lower case: "a", "div", or the name as written (lower-cased) for a tag gumbo does not know.
  std::string tag_name() const;
  bool has_tag(std::string_view tag_name) const;

  // The value of the attribute with that name (compared without regard to case). Duplicates
  // keep the first, as HTML parsers do; an attribute written without a value gives "".
  std::optional<std::string_view> attribute(std::string_view name) const;

  // All text nodes below the element in document order, joined with one space, whitespace
  // left as it is.
  std::string text() const;

 private:
  friend class HtmlDocument;
  explicit HtmlElement(const GumboInternalNode* node) : node_(node) {}
  const GumboInternalNode* node_;
};

class HtmlDocument {
 public:
  explicit HtmlDocument(std::string_view html);
  ~HtmlDocument();
  HtmlDocument(HtmlDocument&& other) noexcept;
  HtmlDocument& operator=(HtmlDocument&& other) noexcept;
  HtmlDocument(const HtmlDocument&) = delete;
  HtmlDocument& operator=(const HtmlDocument&) = delete;

  // Every element in document order, including those inside template contents.
  void for_each_element(const std::function<void(const HtmlElement&)>& visit) const;

  // The elements with that tag name (e.g. "a"), in document order.
  std::vector<HtmlElement> elements_by_tag(std::string_view tag_name) const;

  // The elements carrying that attribute (e.g. "data-cfemail"), in document order.
  std::vector<HtmlElement> elements_with_attribute(std::string_view name) const;

  // The text nodes a reader sees, in document order, joined with one space: comments,
  // declarations and the contents of script, style and template elements are left out. An
  // inline element splitting a word splits it into two. Whitespace is left as it is; pass the
  // result through clean_text for the tidy form.
  std::string visible_text() const;

 private:
  std::unique_ptr<const std::string> markup_;  // gumbo's nodes point into it; its address never moves
  GumboInternalOutput* output_ = nullptr;
};

}  // namespace ft
