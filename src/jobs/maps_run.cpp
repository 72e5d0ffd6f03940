/*
 * Turns a map job into a stored run and back. create_maps_run writes the queries as JSON items and
 * the options as JSON settings; run_maps_run reads both again, hands the readable queries to
 * run_maps_job and finishes each query's item as its end is reported. The stored_ readers look up
 * the same keys the writers use, so a key renamed on one side alone makes old and new runs fall
 * back to defaults or lose their queries. The queue worker shares these readers and the item
 * counts.
 */
#include "jobs/maps_run.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "jobs/run_account.h"
#include "jobs/run_inputs.h"

namespace ft {

namespace {

constexpr std::string_view SEARCHED = "searched";
constexpr std::string_view FAILED = "failed";

nlohmann::json query_json(const MapsQuery& query) { return {{"keyword", query.keyword}, {"location", query.location}}; }

// Invalid UTF-8 is written as the replacement character; with the library's default handler dump
// would throw, and one bad byte in a keyword would keep the whole run from being written.
std::string json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::optional<MapsQuery> stored_maps_query(const std::string& item) {
  const nlohmann::json stored = stored_object(item);
  const auto keyword = stored.find("keyword");
  const auto location = stored.find("location");
  // Types are checked before get, which throws on a mismatch, so an item with a number as its
  // keyword gives nullopt instead.
  if (keyword == stored.end() || location == stored.end() || !keyword->is_string() || !location->is_string()) {
    return std::nullopt;
  }
  MapsQuery query{keyword->get<std::string>(), location->get<std::string>()};
  if (query.keyword.empty() || query.location.empty()) return std::nullopt;
  return query;
}

MapsJobRequest stored_maps_request(const std::string& run_settings) {
  const nlohmann::json settings = stored_object(run_settings);
  MapsJobRequest request;
  const auto max = settings.find("max");
  if (max != settings.end() && max->is_number_integer()) {
    // Clamped as a 64-bit number before the cast, so a huge stored value cannot wrap: 0 becomes 1,
    // and anything above MAX_LEADS_LIMIT becomes that limit. A missing or non-integer maximum
    // leaves the default.
    request.max_results = static_cast<int>(std::clamp<std::int64_t>(max->get<std::int64_t>(), 1, MAX_LEADS_LIMIT));
  }
  const auto enrich = settings.find("enrich");
  if (enrich != settings.end() && enrich->is_boolean()) request.enrich = enrich->get<bool>();
  return request;
}

// The names must match those the run account looks up, where a name it does not find counts as 0.
ItemCounts maps_item_counts(const QueryCount& count) {
  return {{"found", count.found}, {"saved", count.saved}, {"duplicates", count.duplicates}, {"failed", count.failed}};
}

std::string maps_run_inputs(const MapsJobRequest& request, const std::filesystem::path& queries_file) {
  if (!queries_file.empty()) return list_file_inputs(queries_file);
  return json_text(query_json({request.keyword, request.location}));
}

std::int64_t create_maps_run(const RunQueue& queue, const MapsJobRequest& request,
                             const std::filesystem::path& queries_file, const MapsBrowserSettings& browser) {
  // A request without a query list is a single search, so its keyword and location become the
  // run's one item.
  const std::vector<MapsQuery> queries =
      request.queries.empty() ? std::vector<MapsQuery>{{request.keyword, request.location}} : request.queries;
  std::vector<std::string> items;
  for (const MapsQuery& query : queries) items.push_back(json_text(query_json(query)));
  const nlohmann::json settings{{"max", request.max_results},
                                {"enrich", request.enrich},
                                {"origin", browser.origin},
                                {"headless", browser.headless},
                                {"fast", browser.fast}};
  // The fingerprint belongs to the queries file alone; a run from a typed search stores an empty
  // one.
  return queue.create_run({RunKind::maps, maps_run_inputs(request, queries_file), json_text(settings),
                           queries_file.empty() ? "" : file_fingerprint(queries_file), items});
}

MapsBrowserSettings stored_maps_browser(const std::string& run_settings) {
  const nlohmann::json settings = stored_object(run_settings);
  MapsBrowserSettings browser;
  const auto origin = settings.find("origin");
  // An empty origin counts as unset and keeps the default.
  if (origin != settings.end() && origin->is_string() && !origin->get<std::string>().empty()) {
    browser.origin = origin->get<std::string>();
  }
  const auto headless = settings.find("headless");
  if (headless != settings.end() && headless->is_boolean()) browser.headless = headless->get<bool>();
  const auto fast = settings.find("fast");
  if (fast != settings.end() && fast->is_boolean()) browser.fast = fast->get<bool>();
  return browser;
}

JobOutcome run_maps_run(const RunQueue& queue, const Database& store, std::int64_t run_id, WantedItems wanted,
                        const StopFlag& collection_stop, const StopFlag& extraction_stop,
                        const JobCallbacks<ReportedLead>& callbacks, const GoogleMapsScraper::Options& options) {
  MapsJobRequest request;
  std::vector<RunItem> items;  // the items searched, in the order of request.queries
  try {
    const std::optional<RunSummary> run = queue.find_run(run_id);
    if (!run) throw std::runtime_error("run " + std::to_string(run_id) + " is not in the store");
    request = stored_maps_request(run->settings);
    for (RunItem& item : all_run_items(queue, run_id, wanted)) {
      const std::optional<MapsQuery> query = stored_maps_query(item.item);
      if (!query) {
        // Finished as failed and left out of the request. The item and its query are added
        // together below or not at all, which keeps both lists on the same index for query_ended.
        queue.finish_item(item, {true, std::string(FAILED), "The stored query cannot be read.", {}});
        continue;
      }
      request.queries.push_back(*query);
      items.push_back(std::move(item));
    }
    // Set only after the items are read, so a failure up to here ends through end_job without the
    // run being marked as running.
    queue.set_run_state(run_id, run_state::RUNNING);
  } catch (const std::exception& failure) {
    return end_job(callbacks, {JobEnd::failed, maps_job_failed_message(failure.what(), 0)});
  }

  // A query stopped or met by a challenge has more to give: it stays pending.
  const auto query_ended = [&](std::size_t index, const QueryCount& count) {
    if (count.end == QueryCount::End::stopped || count.end == QueryCount::End::challenged) return;
    const bool failed = count.end == QueryCount::End::failed;
    try {
      queue.finish_item(items[index],
                        {failed, std::string(failed ? FAILED : SEARCHED), count.error, maps_item_counts(count)});
    } catch (const std::exception& failure) {
      // The exception stops here, so one failed write does not end the search of the remaining
      // queries.
      report(callbacks.log,
             "Could not record the end of query " + std::to_string(index + 1) + "; it stays to do: " + failure.what());
    }
  };
  // The final message waits for the run's end state and account.
  JobCallbacks<ReportedLead> until_done = callbacks;
  until_done.done = nullptr;
  // With nothing left to search, as when no item is wanted or none could be read, the job is not
  // started and the run still ends through end_run with its account.
  const JobOutcome outcome =
      request.queries.empty()
          ? JobOutcome{JobEnd::finished, maps_job_completed_message(0, false, false)}
          : run_maps_job(store, request, collection_stop, extraction_stop, until_done, options, query_ended);
  return end_run(queue, run_id, callbacks, outcome);
}

}  // namespace ft
