#include "jobs/maps_job.h"

#include <exception>

namespace ft {

namespace {

std::string saved_new_leads(int saved) {
  return "Saved " + std::to_string(saved) + " new lead" + (saved == 1 ? "" : "s");
}

}  // namespace

std::string maps_job_completed_message(int saved, bool collection_stopped, bool extraction_stopped,
                                       std::optional<int> queries_searched) {
  std::string message = "Extraction completed. " + saved_new_leads(saved);
  if (queries_searched) {
    message += " over " + std::to_string(*queries_searched) + (*queries_searched == 1 ? " query" : " queries");
  }
  message += ".";
  if (extraction_stopped) return "Detail extraction stopped early. " + message;
  if (collection_stopped) return "Collection stopped early; all collected listings were processed. " + message;
  return message;
}

std::string maps_job_failed_message(const std::string& error, int saved) {
  const std::string message = "Extraction failed: " + error;
  if (saved == 0) return message;
  const bool ends_a_sentence = !error.empty() && error.back() == '.';
  return message + (ends_a_sentence ? " " : ". ") + saved_new_leads(saved) + ".";
}

JobOutcome run_maps_job(const Database& store, const MapsJobRequest& request, const StopFlag& collection_stop,
                        const StopFlag& extraction_stop, const JobCallbacks<Lead>& callbacks,
                        const GoogleMapsScraper::Options& options,
                        const std::function<void(std::size_t, const QueryCount&)>& query_ended) {
  int saved = 0;
  try {
    // A store error leaves the callback and fails that one listing inside the scraper.
    const auto save_lead = [&](const Lead& lead) {
      const bool stored = store.save_lead(lead);
      if (stored) {
        report(callbacks.result, lead);
        ++saved;
      }
      return stored;
    };
    GoogleMapsScraper scraper({.log = [&callbacks](const std::string& line) { report(callbacks.log, line); },
                               .lead = save_lead,
                               .stopped = [&] { return collection_stop.is_set(); },
                               .extraction_stopped = [&] { return extraction_stop.is_set(); },
                               .phase = [&callbacks](const std::string& phase) { report(callbacks.phase, phase); },
                               .query_ended = query_ended},
                              options);
    const std::vector<MapsQuery> queries =
        request.queries.empty() ? std::vector<MapsQuery>{{request.keyword, request.location}} : request.queries;
    const int searched = scraper.run_queries(queries, request.max_results, request.enrich);
    return end_job(callbacks, {JobEnd::finished, maps_job_completed_message(
                                                     saved, collection_stop.is_set(), extraction_stop.is_set(),
                                                     queries.size() > 1 ? std::optional(searched) : std::nullopt)});
  } catch (const std::exception& error) {
    return end_job(callbacks, {JobEnd::failed, maps_job_failed_message(error.what(), saved)});
  } catch (...) {
    return end_job(callbacks, {JobEnd::failed, maps_job_failed_message("unknown error", saved)});
  }
}

}  // namespace ft
