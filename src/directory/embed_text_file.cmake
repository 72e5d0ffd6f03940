# cmake -DINPUT=file -DOUTPUT=source.cpp -DSYMBOL=NAME -P embed_text_file.cmake
# Writes a source that defines `extern const std::string_view ft::NAME` holding the file's bytes.
file(READ ${INPUT} content HEX)
string(LENGTH "${content}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${content}")
file(WRITE ${OUTPUT}
  "// Generated from ${INPUT}; edit that file instead.\n"
  "#include <string_view>\n\n"
  "namespace ft {\n"
  "namespace {\n"
  "constexpr char BYTES[] = {${bytes} '\\0'};\n"
  "}  // namespace\n"
  "extern const std::string_view ${SYMBOL}{BYTES, ${byte_count}};\n"
  "}  // namespace ft\n")
