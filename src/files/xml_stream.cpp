#include "files/xml_stream.h"

#include <libxml/parserInternals.h>
#include <libxml/xmlreader.h>

#include <memory>
#include <mutex>

#include "files/file_bytes.h"
#include "files/file_error.h"
#include "files/list_limits.h"

namespace ft {

namespace {

void initialise_parser() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    // The stream bounds the depth itself, with a clearer reason; the parser reads only a little
    // ahead of the stream, so twice the bound is never reached first.
    xmlParserMaxDepth = 2 * MAX_MARKUP_DEPTH;
  });
}

}  // namespace

XmlStream::XmlStream(ZipEntryStream entry, const std::filesystem::path& path, std::string part)
    : entry_(std::move(entry)), path_(path), part_(std::move(part)) {
  initialise_parser();
  // No DTD loading, no entity expansion, no network, and libxml2's own bounds on a text's size.
  reader_ = xmlReaderForIO(read_callback, nullptr, this, nullptr, nullptr,
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!reader_) throw FileError(read_failure(path_, "there is not enough memory to read " + part_));
  xmlTextReaderSetStructuredErrorHandler(
      reader_,
      [](void* context, xmlErrorPtr error) {
        auto& stream = *static_cast<XmlStream*>(context);
        if (!stream.parse_error_.empty() || !error || !error->message) return;
        std::string message = error->message;
        // The parser's own bound on one text is far above the longest value a cell holds.
        stream.text_too_long_ = message.find("huge text node") != std::string::npos;
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
        stream.parse_error_ = message + " at line " + std::to_string(error->line);
      },
      this);
}

XmlStream::~XmlStream() { xmlFreeTextReader(reader_); }

// libxml2 is C: a failed read is kept here and raised once the parser has returned.
int XmlStream::read_callback(void* context, char* buffer, int size) {
  auto& stream = *static_cast<XmlStream*>(context);
  try {
    return static_cast<int>(stream.entry_.read(buffer, static_cast<std::size_t>(size)));
  } catch (...) {
    stream.read_error_ = std::current_exception();
    return -1;
  }
}

void XmlStream::fail() const {
  if (read_error_) std::rethrow_exception(read_error_);
  if (text_too_long_) refuse_long_value(path_);
  throw UnreadableFile(read_failure(path_, "the workbook is damaged (" + part_ + ": " +
                                               (parse_error_.empty() ? "not well-formed XML" : parse_error_) + ")"));
}

bool XmlStream::next() {
  const int result = xmlTextReaderRead(reader_);
  if (result < 0 || read_error_) fail();
  if (result == 1 && static_cast<std::size_t>(depth()) > MAX_MARKUP_DEPTH) refuse_deep_markup(path_, part_);
  return result == 1;
}

bool XmlStream::at_element() const { return xmlTextReaderNodeType(reader_) == XML_READER_TYPE_ELEMENT; }

bool XmlStream::empty_element() const { return xmlTextReaderIsEmptyElement(reader_) == 1; }

bool XmlStream::at_text() const {
  switch (xmlTextReaderNodeType(reader_)) {
    case XML_READER_TYPE_TEXT:
    case XML_READER_TYPE_CDATA:
    case XML_READER_TYPE_WHITESPACE:
    case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
      return true;
    default:
      return false;
  }
}

bool XmlStream::at_end_of(int element_depth) const {
  return xmlTextReaderNodeType(reader_) == XML_READER_TYPE_END_ELEMENT && depth() == element_depth;
}

int XmlStream::depth() const { return xmlTextReaderDepth(reader_); }

std::string_view XmlStream::local_name() const {
  const xmlChar* name = xmlTextReaderConstLocalName(reader_);
  return name ? reinterpret_cast<const char*>(name) : "";
}

std::string XmlStream::attribute(const char* name) const {
  const std::unique_ptr<xmlChar, void (*)(void*)> value(
      xmlTextReaderGetAttribute(reader_, reinterpret_cast<const xmlChar*>(name)), xmlFree);
  return value ? reinterpret_cast<const char*>(value.get()) : "";
}

std::string XmlStream::finish_element() {
  std::string text;
  if (empty_element()) return text;
  const int element_depth = depth();
  bool found = false;
  while (next() && !at_end_of(element_depth)) {
    if (!found && depth() == element_depth + 1 && at_text()) {
      const xmlChar* value = xmlTextReaderConstValue(reader_);
      if (value) text = reinterpret_cast<const char*>(value);
      found = true;
    }
  }
  return text;
}

}  // namespace ft
