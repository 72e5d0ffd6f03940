// collect_links over an arbitrary page, base address (the first line) and limit (the first byte):
// it never throws for a base it can split, keeps to the limit, gives no repeats, and every link is
// valid UTF-8, absolute http(s) and on the page's own host (one leading "www." aside).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/url_parts.h"
#include "core/utf8.h"
#include "fuzz_check.h"
#include "input_lines.h"
#include "web/contact_links.h"

namespace {

std::string site_host(std::string_view url) {
  std::string host = ft::split_authority(ft::split_url(url).authority).host;
  if (host.starts_with("www.")) host.erase(0, 4);
  return host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // -2 to 61: zero and below mean one link.
  const int limit = static_cast<int>(data[0] % 64) - 2;
  std::string_view html(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string_view base_url = ft::fuzz::take_line(html);

  std::string base_host;
  try {
    // Bytes of the base that are not UTF-8 stand for U+FFFD, as in the links made from it.
    base_host = site_host(ft::repair_utf8(base_url, ft::Utf8Repair::replace_each_part));
  } catch (const ft::UrlError&) {
    return 0;  // the caller's own address is unreadable; that is the caller's error
  }

  const std::vector<std::string> links = ft::collect_links(html, base_url, limit);
  FT_FUZZ_CHECK(links.size() <= static_cast<std::size_t>(std::max(limit, 1)), "no more links than the limit");
  FT_FUZZ_CHECK(std::set<std::string>(links.begin(), links.end()).size() == links.size(), "no link repeats");
  for (const std::string& link : links) {
    FT_FUZZ_CHECK(ft::is_valid_utf8(link), "every link is valid UTF-8");
    const ft::UrlParts parts = ft::split_url(link);
    FT_FUZZ_CHECK(parts.scheme == "http" || parts.scheme == "https", "every link is http(s)");
    FT_FUZZ_CHECK(parts.has_authority && !parts.authority.empty(), "every link is absolute");
    FT_FUZZ_CHECK(site_host(link) == base_host, "every link stays on the page's host");
    FT_FUZZ_CHECK(!parts.has_query && !parts.has_fragment, "every link is in canonical form");
  }
  return 0;
}
