#pragma once
// A small gzip body that inflates to a huge text, built without ever holding that text.
#include <zlib.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace ft::test {

// gzip of `head`, then `block` repeated `copies` times, then `tail`.
inline std::string gzip_bomb(std::string_view head, std::string_view block, std::size_t copies, std::string_view tail) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("zlib cannot start a gzip stream");
  }
  std::string compressed;
  char out[65536];
  const auto deflate_piece = [&](std::string_view piece, int flush) {
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    stream.avail_in = static_cast<uInt>(piece.size());
    do {
      stream.next_out = reinterpret_cast<Bytef*>(out);
      stream.avail_out = sizeof out;
      deflate(&stream, flush);
      compressed.append(out, sizeof out - stream.avail_out);
    } while (stream.avail_out == 0);
  };
  deflate_piece(head, Z_NO_FLUSH);
  for (std::size_t i = 0; i < copies; ++i) deflate_piece(block, Z_NO_FLUSH);
  deflate_piece(tail, Z_FINISH);
  deflateEnd(&stream);
  return compressed;
}

// The response a server gives for a gzip-encoded body.
inline std::string gzip_response(std::string_view content_type, const std::string& gzip_body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: " + std::string(content_type) +
         "\r\nContent-Encoding: gzip\r\nContent-Length: " + std::to_string(gzip_body.size()) +
         "\r\nConnection: close\r\n\r\n" + gzip_body;
}

}  // namespace ft::test
