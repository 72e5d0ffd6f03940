/*
 * Ties a stored run to the list file it began with and settles its record when the job ends. The
 * path goes into the run's inputs as JSON and comes back through stored_object, so a run without a
 * file and one with unreadable inputs both give an empty path. On the way out, record_run_end
 * reads the run's counts afresh, chooses the end state from them and builds the account lines from
 * the same summary.
 */
#include "jobs/run_inputs.h"

#include <array>
#include <cstdio>
#include <exception>
#include <fstream>

#include "jobs/run_account.h"

namespace ft {

namespace {

// Items are read a page at a time, so one read stays small however long the run.
constexpr std::size_t ITEMS_PER_READ = 1000;

}  // namespace

std::string file_fingerprint(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::uint64_t hash = 14695981039346656037ull;
  std::uint64_t size = 0;
  std::array<char, 65536> buffer{};
  // The last read usually falls short and fails the stream, so gcount tells whether bytes are left
  // to hash; without it the file's tail would be dropped.
  while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0) {
    const auto read = static_cast<std::size_t>(in.gcount());
    for (std::size_t i = 0; i < read; ++i) {
      // Where char is signed, a byte above 127 would be sign-extended and disturb the upper bits
      // of the hash without this cast.
      hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
    }
    size += read;
  }
  // Needs at most 38 characters: 20 digits, a colon, 16 hex digits and the terminator. An empty
  // file gives "0:cbf29ce484222325", so it differs from an unreadable one.
  char text[48];
  std::snprintf(text, sizeof text, "%llu:%016llx", static_cast<unsigned long long>(size),
                static_cast<unsigned long long>(hash));
  return text;
}

std::string list_file_inputs(const std::filesystem::path& list_file) {
  std::error_code ignored;
  const std::filesystem::path absolute = std::filesystem::absolute(list_file, ignored).lexically_normal();
  // By default dump throws on a path that is not valid UTF-8; the replace handler writes U+FFFD
  // for the bad bytes instead.
  return nlohmann::json{{"file", absolute.string()}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::json stored_object(const std::string& text) {
  // With exceptions off, bad text parses to a discarded value, which is not an object either.
  nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  return value.is_object() ? value : nlohmann::json::object();
}

std::filesystem::path stored_list_file(const RunSummary& run) {
  const nlohmann::json inputs = stored_object(run.inputs);
  const auto file = inputs.find("file");
  return file != inputs.end() && file->is_string() ? std::filesystem::path(file->get<std::string>())
                                                   : std::filesystem::path();
}

std::optional<std::string> changed_list_warning(const RunSummary& run) {
  const std::filesystem::path list = stored_list_file(run);
  // A file that has since been deleted fingerprints as empty, so it also counts as changed unless
  // the stored fingerprint is empty too.
  if (list.empty() || file_fingerprint(list) == run.fingerprint) return std::nullopt;
  const char* items = run.kind == run_kind_name(RunKind::maps) ? "queries" : "websites";
  return "Warning: " + list.string() + " has changed since run " + std::to_string(run.id) +
         " began; the run goes on with the " + items + " it stored then.";
}

std::vector<RunItem> all_run_items(const RunQueue& queue, std::int64_t run_id, WantedItems wanted) {
  std::vector<RunItem> items;
  for (std::int64_t after = 0;;) {
    std::vector<RunItem> page = queue.next_items(run_id, wanted, after, ITEMS_PER_READ);
    if (page.empty()) return items;
    // The next read goes on after this position, so pages must come in position order. 2,500 items
    // take reads of 1000, 1000 and 500, then an empty one that ends the loop.
    after = page.back().position;
    items.insert(items.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
  }
}

std::string_view run_end_state(const JobOutcome& outcome, const RunSummary& run) {
  // Tested before the job's outcome: a job that failed after its last item still leaves a finished
  // run, while one that ended normally with items pending leaves a stopped one.
  if (run.pending == 0) return run_state::FINISHED;
  return outcome.end == JobEnd::failed ? run_state::FAILED : run_state::STOPPED;
}

std::vector<std::string> record_run_end(const RunQueue& queue, std::int64_t run_id, const JobOutcome& outcome) {
  try {
    const std::optional<RunSummary> run = queue.find_run(run_id);
    if (!run) return {};
    queue.set_run_state(run_id, run_end_state(outcome, *run));
    return run_account_lines(*run);
  } catch (const std::exception& failure) {
    // The failure becomes a log line rather than an exception, so end_run still gets to the job's
    // final message.
    return {"Could not record the end of run " + std::to_string(run_id) + ": " + failure.what()};
  }
}

}  // namespace ft
