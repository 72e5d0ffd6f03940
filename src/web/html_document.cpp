/*
 * Parses markup with gumbo once, in the constructor, and answers queries by walking the finished
 * tree. One walk with an explicit stack serves both element listing and text gathering.
 * HtmlElement handles, and the views their attribute() returns, point into that tree, so they must
 * not be used once the document is gone. The tree in turn points into `markup_`, so both members
 * are moved or swapped together.
 */
#include "web/html_document.h"

#include <gumbo.h>

#include <algorithm>
#include <utility>

#include "core/ascii.h"
#include "web/html_entities.h"
#include "web/html_markup_bounds.h"

namespace ft {

namespace {

// Gumbo gives templates a node type of their own but keeps their data in `v.element` as well.
bool is_element(const GumboNode* node) { return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE; }

// Comments hold their characters in `v.text` too, so leaving them out here is what keeps them out
// of the gathered text.
bool is_text(const GumboNode* node) {
  return node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA || node->type == GUMBO_NODE_WHITESPACE;
}

const GumboVector* children_of(const GumboNode* node) {
  if (node->type == GUMBO_NODE_DOCUMENT) return &node->v.document.children;
  if (is_element(node)) return &node->v.element.children;
  return nullptr;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// Pre-order walk with an explicit stack: deeply nested pages must not exhaust the call stack.
// `descend` decides whether the children of a node are visited.
template <typename Visit, typename Descend>
void walk(const GumboNode* root, Visit visit, Descend descend) {
  std::vector<const GumboNode*> pending{root};
  while (!pending.empty()) {
    const GumboNode* node = pending.back();
    pending.pop_back();
    visit(node);
    const GumboVector* children = children_of(node);
    if (children == nullptr || !descend(node)) continue;
    // Pushed last to first, so that the first child is popped next and its whole subtree comes
    // before its sibling.
    for (unsigned int i = children->length; i > 0; --i) {
      pending.push_back(static_cast<const GumboNode*>(children->data[i - 1]));
    }
  }
}

// Noscript is not in this list, so its text counts as visible.
bool hides_its_text(const GumboNode* node) {
  if (node->type == GUMBO_NODE_TEMPLATE) return true;
  if (node->type != GUMBO_NODE_ELEMENT) return false;
  GumboTag tag = node->v.element.tag;
  return tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE || tag == GUMBO_TAG_TEMPLATE;
}

// Gumbo copies the whole stack of open elements into every parse error it records, which makes
// a deeply nested page cost memory by the square of its depth; nobody reads the errors.
const GumboOptions* parse_options() {
  static const GumboOptions options = [] {
    GumboOptions chosen = kGumboDefaultOptions;
    chosen.max_errors = 0;
    return chosen;
  }();
  // Parsing and destroying must use the same options, since gumbo frees the tree with the
  // deallocator they name.
  return &options;
}

void append_joined(std::string& out, bool& first, const char* text) {
  if (!first) out += ' ';
  out += text;
  first = false;
}

}  // namespace

std::string HtmlElement::tag_name() const {
  const GumboElement& element = node_->v.element;
  if (element.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(element.tag);
  // For an unknown tag the name has to come from the source text. The call below narrows this
  // piece in place to the bare name, hence the copy: a tag written My-Card with attributes gives
  // "My-Card", then "my-card".
  GumboStringPiece original = element.original_tag;
  gumbo_tag_from_original_text(&original);
  return ascii_lower(std::string_view(original.data, original.length));
}

bool HtmlElement::has_tag(std::string_view tag_name) const {
  const GumboElement& element = node_->v.element;
  if (element.tag != GUMBO_TAG_UNKNOWN) {
    return equals_ignoring_ascii_case(gumbo_normalized_tagname(element.tag), tag_name);
  }
  return equals_ignoring_ascii_case(this->tag_name(), tag_name);
}

std::optional<std::string_view> HtmlElement::attribute(std::string_view name) const {
  const GumboVector& attributes = node_->v.element.attributes;
  for (unsigned int i = 0; i < attributes.length; ++i) {
    const auto* attribute = static_cast<const GumboAttribute*>(attributes.data[i]);
    if (equals_ignoring_ascii_case(attribute->name, name)) return std::string_view(attribute->value);
  }
  return std::nullopt;
}

std::string HtmlElement::text() const {
  std::string out;
  bool first = true;
  walk(
      node_,
      [&](const GumboNode* node) {
        if (is_text(node)) append_joined(out, first, node->v.text.text);
      },
      [](const GumboNode*) { return true; });
  return out;
}

HtmlDocument::HtmlDocument(std::string_view html)
    : markup_(std::make_unique<const std::string>(bound_html_markup(with_numeric_references_in_range(html)))) {
  // The string sits on the heap because a short std::string keeps its characters inside itself,
  // and moving it would leave the tree's pointers behind.
  output_ = gumbo_parse_with_options(parse_options(), markup_->data(), markup_->size());
}

HtmlDocument::~HtmlDocument() {
  if (output_ != nullptr) gumbo_destroy_output(parse_options(), output_);
}

// The null left in `other` stops its destructor from freeing the tree a second time.
HtmlDocument::HtmlDocument(HtmlDocument&& other) noexcept
    : markup_(std::move(other.markup_)), output_(std::exchange(other.output_, nullptr)) {}

// The old tree passes to `other` and is not freed here but when its new holder is destroyed.
HtmlDocument& HtmlDocument::operator=(HtmlDocument&& other) noexcept {
  std::swap(markup_, other.markup_);
  std::swap(output_, other.output_);
  return *this;
}

void HtmlDocument::for_each_element(const std::function<void(const HtmlElement&)>& visit) const {
  if (output_ == nullptr) return;
  walk(
      output_->document,
      [&](const GumboNode* node) {
        if (is_element(node)) visit(HtmlElement(node));
      },
      [](const GumboNode*) { return true; });
}

std::vector<HtmlElement> HtmlDocument::elements_by_tag(std::string_view tag_name) const {
  std::vector<HtmlElement> found;
  for_each_element([&](const HtmlElement& element) {
    if (element.has_tag(tag_name)) found.push_back(element);
  });
  return found;
}

// An attribute written without a value still counts, as its optional holds an empty view.
std::vector<HtmlElement> HtmlDocument::elements_with_attribute(std::string_view name) const {
  std::vector<HtmlElement> found;
  for_each_element([&](const HtmlElement& element) {
    if (element.attribute(name)) found.push_back(element);
  });
  return found;
}

// Unlike HtmlElement::text, this walk does not go below elements that hide their text.
std::string HtmlDocument::visible_text() const {
  std::string out;
  if (output_ == nullptr) return out;
  bool first = true;
  walk(
      output_->document,
      [&](const GumboNode* node) {
        if (is_text(node)) append_joined(out, first, node->v.text.text);
      },
      [](const GumboNode* node) { return !hides_its_text(node); });
  return out;
}

}  // namespace ft
