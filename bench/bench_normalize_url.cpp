// normalize_url over 100,000 mixed website addresses, as a large website list brings them.
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "core/url_normalization.h"

namespace {

// Times URL normalisation over a repeatable mix of addresses, from plain hosts to ones with
// unusual schemes, ports, paths and surrounding punctuation. The list is put together from small
// tables of parts before timing starts, and one iteration passes over all of it. An address counts
// as accepted when its normalised form is not empty.
std::vector<std::string> mixed_addresses(size_t count) {
  static constexpr std::array<const char*, 6> PREFIXES = {"", "https://", "http://", "HTTPS://", "//", "ftp://"};
  static constexpr std::array<const char*, 10> HOSTS = {"example.com",         "www.acme-consulting.co.uk",
                                                        "m\u00FCnchen-bau.de", "stra\u00DFe.example",
                                                        "\u4F8B\u3048.jp",     "localhost",
                                                        "192.168.0.1",         "bad_host.com",
                                                        "info@example.com",    "[::1]"};
  // The empty entry appears twice so that about two in five addresses have no port; 65536 is one
  // above the highest valid port.
  static constexpr std::array<const char*, 5> PORTS = {"", "", ":8080", ":080", ":65536"};
  static constexpr std::array<const char*, 6> TAILS = {
      "", "/", "/contact-us", "/about?ref=list#team", "/a;p=1?q=%20x", "/Path With Spaces"};
  std::mt19937 random(20240601);  // fixed seed: every run measures the same list
  std::vector<std::string> addresses;
  addresses.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    // Each draw is its own statement, which fixes their order; changing it would change the list
    // in spite of the seed.
    std::string address = PREFIXES[random() % PREFIXES.size()];
    address += HOSTS[random() % HOSTS.size()];
    address += PORTS[random() % PORTS.size()];
    address += TAILS[random() % TAILS.size()];
    if (random() % 8 == 0) address = "  (\"" + address + "\"),";
    addresses.push_back(std::move(address));
  }
  return addresses;
}

void BM_NormalizeUrl100k(benchmark::State& state) {
  const std::vector<std::string> addresses = mixed_addresses(100'000);
  size_t accepted = 0;
  for (auto _ : state) {
    // Reset for each pass, so the counter stays within the 100,000 addresses of one list.
    accepted = 0;
    for (const std::string& address : addresses) {
      const std::string normalized = ft::normalize_url(address);
      accepted += normalized.empty() ? 0 : 1;
      benchmark::DoNotOptimize(normalized);
    }
  }
  state.counters["accepted"] = static_cast<double>(accepted);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * addresses.size()));
}
BENCHMARK(BM_NormalizeUrl100k)->Unit(benchmark::kMillisecond);

}  // namespace
