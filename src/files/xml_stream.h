#pragma once
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "files/zip_archive.h"

struct _xmlTextReader;

namespace ft {

// A part of a zip archive read as XML node by node, so that neither the part nor a tree of it is
// ever held whole. Entities are never loaded from outside nor expanded, and no single text may grow
// beyond the parser's default bound. Damaged XML raises FileError naming the file and the part.
class XmlStream {
 public:
  XmlStream(ZipEntryStream entry, const std::filesystem::path& path, std::string part);
  ~XmlStream();
  XmlStream(const XmlStream&) = delete;
  XmlStream& operator=(const XmlStream&) = delete;

  // Moves to the next node in document order; false at the end of the part.
  bool next();

  bool at_element() const;
  bool empty_element() const;
  int depth() const;
  // The element's name without its namespace prefix: workbooks may write "x:row" for "row".
  std::string_view local_name() const;
  // The value of the element's attribute of that exact name; empty when it has none.
  std::string attribute(const char* name) const;

  // Reads on to the last node of the element the stream is at, so that the next call to next()
  // leaves it; gives the element's first text, as a spreadsheet reads a <v> or a <t>.
  std::string finish_element();

  // Calls `visit` at each child element of the element the stream is at; `visit` must leave the
  // stream within that child (finish_element() does).
  template <class Visit>
  void for_each_child_element(Visit visit) {
    if (empty_element()) return;
    const int parent_depth = depth();
    while (next() && !at_end_of(parent_depth)) {
      if (at_element()) visit();
    }
  }

  // Whether the stream is at the closing tag of an element at `element_depth`.
  bool at_end_of(int element_depth) const;

 private:
  bool at_text() const;
  static int read_callback(void* context, char* buffer, int size);
  [[noreturn]] void fail() const;

  ZipEntryStream entry_;
  const std::filesystem::path& path_;
  std::string part_;
  std::exception_ptr read_error_;
  std::string parse_error_;
  bool text_too_long_ = false;
  _xmlTextReader* reader_ = nullptr;
};

}  // namespace ft
