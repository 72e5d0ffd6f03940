// Map searches against a loopback map service with fast pacing, headless: what a run leaves
// behind in this process (browsers, user data folders, descriptors) and how much memory it takes.
// Each benchmark runs once; the counters carry the measurements.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "maps/fixture_map_service.h"
#include "maps/google_maps_scraper.h"
#include "support/child_processes.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A temporary folder of this process alone, so other programs' browser user data folders do not count;
// removed at exit if the runs left it empty.
class PrivateTempFolder {
 public:
  PrivateTempFolder() {
    std::string pattern = (fs::temp_directory_path() / "ferntrace-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("could not create a temporary folder");
    ::setenv("TMPDIR", pattern.c_str(), 1);
    path_ = pattern;
  }
  ~PrivateTempFolder() {
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

const fs::path& private_temp_folder() {
  static const PrivateTempFolder folder;
  return folder.path();
}

int open_descriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count - 1;  // the iterator's own descriptor
}

int user_data_folders() {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(private_temp_folder())) {
    if (entry.path().filename().string().rfind("ferntrace-chromium-", 0) == 0) ++count;
  }
  return count;
}

// A field of /proc/self/status in kB, such as "VmRSS" or "VmHWM".
double status_kilobytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1));
  }
  return 0;
}

// A service whose feed holds `listings` links, ten more per scroll.
void serve_listings(ft::test::FixtureMapService& service, int listings) {
  std::vector<std::vector<std::string>> batches;
  for (int i = 0; i < listings; ++i) {
    const std::string name = "Shop" + std::to_string(i);
    if (i % 10 == 0) batches.emplace_back();
    batches.back().push_back("/maps/place/" + name + "/@51.5,-0.12");
    service.place(name, ft::test::listing_page(name + " Books", "https://shop" + std::to_string(i) + ".test/",
                                               "+44 20 7946 " + std::to_string(1000 + i)));
  }
  service.search_results(batches);
  service.serve_places();
}

// Runs one search; returns the number of leads handed over.
int search(const std::string& origin, int max_results) {
  ft::GoogleMapsScraper::Options options;
  options.origin = origin;
  options.pacing = ft::MapsPacing::fast();
  options.headless = true;
  int leads = 0;
  ft::GoogleMapsScraper scraper(
      {.log = [](const std::string&) {},
       .lead = [&](const ft::Lead&) { return ++leads, ft::GoogleMapsScraper::LeadOutcome::saved; },
       .stopped = [] { return false; }},
      options);
  scraper.run("books", "London", max_results, false);
  return leads;
}

// The server's keep-alive connections from the last browser close within a few seconds.
int descriptors_once_settled(int before) {
  for (auto deadline = std::chrono::steady_clock::now() + 15s;
       open_descriptors() > before && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(100ms);
  }
  return open_descriptors();
}

void BM_TwentyConsecutiveSearchesLeaveNothingBehind(benchmark::State& state) {
  private_temp_folder();
  ft::test::FixtureMapService service;
  serve_listings(service, 3);
  const int descriptors_before = open_descriptors();
  const auto children_before = ft::test::live_children().size();
  const int user_data_folders_before = user_data_folders();
  int leads = 0;
  for (auto _ : state) {
    for (int run = 0; run < 20; ++run) leads += search(service.origin(), 3);
  }
  const auto children_after = ft::test::children_left_after_a_grace().size();
  const int descriptors_after = descriptors_once_settled(descriptors_before);
  if (leads != 60) state.SkipWithError("a search did not hand over its three leads");
  state.counters["leads"] = leads;
  state.counters["children_before"] = static_cast<double>(children_before);
  state.counters["children_after"] = static_cast<double>(children_after);
  state.counters["user_data_folders_before"] = user_data_folders_before;
  state.counters["user_data_folders_after"] = user_data_folders();
  state.counters["fds_before"] = descriptors_before;
  state.counters["fds_after"] = descriptors_after;
}
BENCHMARK(BM_TwentyConsecutiveSearchesLeaveNothingBehind)->Iterations(1)->Unit(benchmark::kSecond);

void BM_MemoryOfAHundredListingRun(benchmark::State& state) {
  private_temp_folder();
  ft::test::FixtureMapService service;
  serve_listings(service, 100);
  std::ofstream("/proc/self/clear_refs") << "5";  // restarts VmHWM from the present RSS
  const double start_kb = status_kilobytes("VmRSS");
  std::atomic<bool> running{true};
  double sampled_peak_kb = start_kb;
  std::thread sampler([&] {
    while (running) {
      sampled_peak_kb = std::max(sampled_peak_kb, status_kilobytes("VmRSS"));
      std::this_thread::sleep_for(50ms);
    }
  });
  int leads = 0;
  for (auto _ : state) leads = search(service.origin(), 100);
  running = false;
  sampler.join();
  if (leads != 100) state.SkipWithError("the run did not hand over its hundred leads");
  state.counters["leads"] = leads;
  state.counters["rss_start_MB"] = start_kb / 1024;
  state.counters["rss_sampled_peak_MB"] = sampled_peak_kb / 1024;
  state.counters["hwm_MB"] = status_kilobytes("VmHWM") / 1024;
  state.counters["rss_end_MB"] = status_kilobytes("VmRSS") / 1024;
}
BENCHMARK(BM_MemoryOfAHundredListingRun)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
