#include "jobs/website_scan_run.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <fstream>
#include <nlohmann/json.hpp>

#include "core/scan_outcome.h"
#include "jobs/run_account.h"
#include "jobs/website_scan_job.h"

namespace ft {

namespace {

// Items are read a page at a time, so one read stays small however long the run.
constexpr std::size_t ITEMS_PER_READ = 1000;

// The list file's size and FNV-1a hash, read in pieces; empty when it cannot be read.
std::string file_fingerprint(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::uint64_t hash = 14695981039346656037ull;
  std::uint64_t size = 0;
  std::array<char, 65536> buffer{};
  while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0) {
    const auto read = static_cast<std::size_t>(in.gcount());
    for (std::size_t i = 0; i < read; ++i) {
      hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
    }
    size += read;
  }
  char text[48];
  std::snprintf(text, sizeof text, "%llu:%016llx", static_cast<unsigned long long>(size),
                static_cast<unsigned long long>(hash));
  return text;
}

nlohmann::json parsed_or_empty(const std::string& text) {
  nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  return value.is_object() ? value : nlohmann::json::object();
}

std::vector<RunItem> all_items(const RunQueue& queue, std::int64_t run_id, WantedItems wanted) {
  std::vector<RunItem> items;
  for (std::int64_t after = 0;;) {
    std::vector<RunItem> page = queue.next_items(run_id, wanted, after, ITEMS_PER_READ);
    if (page.empty()) return items;
    after = page.back().position;
    items.insert(items.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
  }
}

// Stores one site's row: a finished scan with its item's end, a stopped one alone.
void save_item(const RunQueue& queue, const Database& database, const RunItem& item, const ScanRow& row) {
  const ScanOutcome outcome = scan_outcome(row);
  if (outcome == ScanOutcome::stopped) {
    database.save_website_scan(row);
    return;
  }
  const bool failed = is_failure(outcome);
  queue.finish_scan_item(item, row, {failed, std::string(scan_outcome_name(outcome)), failed ? row.status : ""});
}

std::string_view end_state(const JobOutcome& outcome, const RunSummary& run) {
  if (run.pending == 0) return run_state::FINISHED;
  return outcome.end == JobEnd::failed ? run_state::FAILED : run_state::STOPPED;
}

}  // namespace

std::string website_list_inputs(const std::filesystem::path& list_file) {
  std::error_code ignored;
  const std::filesystem::path absolute = std::filesystem::absolute(list_file, ignored).lexically_normal();
  return nlohmann::json{{"file", absolute.string()}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::int64_t create_website_scan_run(const RunQueue& queue, const std::filesystem::path& list_file,
                                     const std::vector<std::string>& websites, int parallel_sites) {
  return queue.create_run({RunKind::website_scan, website_list_inputs(list_file),
                           nlohmann::json{{"jobs", parallel_sites}}.dump(), file_fingerprint(list_file), websites});
}

std::filesystem::path stored_list_file(const RunSummary& run) {
  const nlohmann::json inputs = parsed_or_empty(run.inputs);
  const auto file = inputs.find("file");
  return file != inputs.end() && file->is_string() ? std::filesystem::path(file->get<std::string>())
                                                   : std::filesystem::path();
}

int stored_parallel_sites(const RunSummary& run) {
  const nlohmann::json settings = parsed_or_empty(run.settings);
  const auto jobs = settings.find("jobs");
  if (jobs == settings.end() || !jobs->is_number_integer()) return MIN_PARALLEL_SITES;
  return static_cast<int>(std::clamp<std::int64_t>(jobs->get<std::int64_t>(), MIN_PARALLEL_SITES, MAX_PARALLEL_SITES));
}

std::optional<std::string> changed_list_warning(const RunSummary& run) {
  const std::filesystem::path list = stored_list_file(run);
  if (file_fingerprint(list) == run.fingerprint) return std::nullopt;
  return "Warning: " + list.string() + " has changed since run " + std::to_string(run.id) +
         " began; the run goes on with the websites it stored then.";
}

JobOutcome run_website_scan_run(const RunQueue& queue, const Database& database, std::int64_t run_id,
                                WantedItems wanted, const StopFlag& stop, const JobCallbacks<ScanRow>& callbacks,
                                const WebsiteScanner& scanner, int parallel_sites) {
  WebsiteScanWork work;
  std::vector<RunItem> items;
  try {
    const std::optional<RunSummary> run = queue.find_run(run_id);
    if (!run) throw std::runtime_error("run " + std::to_string(run_id) + " is not in the store");
    items = all_items(queue, run_id, wanted);
    const std::size_t finished_before = static_cast<std::size_t>(run->done + run->failed);
    work.finished_before = wanted == WantedItems::pending ? finished_before : 0;
    work.total = work.finished_before + items.size();
    queue.set_run_state(run_id, run_state::RUNNING);
  } catch (const std::exception& failure) {
    return end_job(callbacks, {JobEnd::failed, std::string("Website scan failed: ") + failure.what()});
  }
  for (const RunItem& item : items) work.websites.push_back(item.item);
  work.save = [&](std::size_t index, const ScanRow& row) { save_item(queue, database, items[index], row); };

  // The final message waits for the run's end state and account.
  JobCallbacks<ScanRow> until_done = callbacks;
  until_done.done = nullptr;
  JobOutcome outcome = run_website_scan(work, stop, until_done, scanner, parallel_sites);
  try {
    std::optional<RunSummary> run = queue.find_run(run_id);
    if (run) {
      queue.set_run_state(run_id, end_state(outcome, *run));
      for (const std::string& line : website_scan_account_lines(*run)) report(callbacks.log, line);
    }
  } catch (const std::exception& failure) {
    report(callbacks.log,
           std::string("Could not record the end of run ") + std::to_string(run_id) + ": " + failure.what());
  }
  report(callbacks.done, outcome.message);
  return outcome;
}

}  // namespace ft
