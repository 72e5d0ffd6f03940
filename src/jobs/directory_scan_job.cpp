#include "jobs/directory_scan_job.h"

#include <algorithm>
#include <exception>
#include <future>
#include <set>
#include <vector>

#include "core/utf8.h"
#include "directory/directory_access_error.h"
#include "core/unicode_text.h"
#include "web/site_scan.h"

namespace ft {

namespace {

std::string counted_listings(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " recognizable listing" : " recognizable listings");
}

std::string fraction(std::size_t done, std::size_t total) { return std::to_string(done) + "/" + std::to_string(total); }

// A website scan that fails outright counts as a failed scan of that website, as the scanner's
// own network failures do: one bad website must not cost the rows after it.
ContactFindings scan_website(const std::string& website, const StopFlag& stop, const WebsiteScanner& scanner) {
  auto scan = std::async(std::launch::async, [&] { return scanner(website, [&stop] { return stop.is_set(); }); });
  try {
    return scan.get();
  } catch (const std::exception& failure) {
    ContactFindings findings;
    findings.scan_status = "Failed: " + first_characters(failure.what(), MAX_FAILURE_CHARACTERS);
    return findings;
  }
}

struct RowsDone {
  std::size_t completed = 0;
  std::size_t total = 0;
  std::size_t unsaved = 0;
};

void process_rows(std::vector<DirectoryRow>& rows, const DirectoryScanRequest& request, const StopFlag& stop,
                  const Database& database, const DirectoryScanCallbacks& callbacks, const WebsiteScanner& scanner,
                  RowsDone& done) {
  for (std::size_t index = 1; index <= done.total; ++index) {
    if (stop.is_set()) break;
    DirectoryRow& row = rows[index - 1];
    if (callbacks.status) callbacks.status("Processing " + fraction(index, done.total) + ": " + row.name);
    if (request.enrich && !row.website.empty()) row = enriched_directory_row(row, scan_website(row.website, stop, scanner));
    try {
      database.save_directory_lead(row);
    } catch (const std::exception& failure) {
      row.status = "Could not save result: " + first_characters(failure.what(), MAX_SAVE_FAILURE_CHARACTERS);
      ++done.unsaved;
    }
    if (callbacks.directory) callbacks.directory(row);
    done.completed = index;
    if (callbacks.progress) {
      callbacks.progress(
          static_cast<int>(static_cast<double>(done.completed) / static_cast<double>(done.total) * 100));
    }
  }
}

}  // namespace

DirectoryScanOutcome run_directory_scan(const DirectoryScanRequest& request, const StopFlag& stop,
                                        const Database& database, const DirectoryScanCallbacks& callbacks,
                                        const DirectoryScanOptions& options) {
  const WebsiteScanner scanner =
      options.scanner ? options.scanner : [](std::string_view website, std::function<bool()> stopped) {
        return enrich_website(website, std::move(stopped));
      };
  const auto status = [&callbacks](const std::string& text) {
    if (callbacks.status) callbacks.status(text);
  };
  RowsDone done;
  try {
    std::vector<DirectoryRow> rows = extract_directory_page(
        request.url, request.max_results, status, [&stop] { return stop.is_set(); }, request.keyword,
        options.pacing);
    done.total = rows.size();
    status("Found " + counted_listings(done.total) + ". Processing contacts...");
    process_rows(rows, request, stop, database, callbacks, scanner, done);
  } catch (const DirectoryAccessError& refusal) {
    return {DirectoryScanEnd::not_started, std::string("Directory scan not started: ") + refusal.what()};
  } catch (const std::exception& failure) {
    return {DirectoryScanEnd::failed, std::string("Directory scan failed: ") + failure.what(), done.unsaved};
  } catch (...) {
    return {DirectoryScanEnd::failed, "Directory scan failed: unknown error", done.unsaved};
  }
  std::string message = "Directory scan completed: " + fraction(done.completed, done.total) + ".";
  if (stop.is_set()) {
    message = "Directory scan stopped after " + fraction(done.completed, done.total) + ". " + message;
  }
  return {DirectoryScanEnd::finished, message, done.unsaved};
}

DirectoryRow enriched_directory_row(DirectoryRow row, const ContactFindings& findings) {
  row.email = _merge_contact_values({row.email, findings.email});
  // A scanner that reports no phone of its own may still carry the website's phones as extras.
  row.phone = _merge_contact_values({row.phone, findings.phone.empty() ? findings.phone_extra : findings.phone});
  row.social_links = _merge_contact_values({row.social_links, findings.social_links});
  row.contact_page = findings.contact_page;
  if (findings.scan_status == "Stopped") {
    row.status = "Stopped";
  } else if (!row.email.empty() || !row.phone.empty() || !row.social_links.empty()) {
    row.status = "Contacts found";
  } else if (!findings.scan_status.empty()) {
    row.status = findings.scan_status;
  }
  return row;
}

std::string _merge_contact_values(std::initializer_list<std::string_view> values) {
  std::set<std::string> seen;
  std::string merged;
  for (std::string_view value : values) {
    for (std::size_t start = 0; start <= value.size();) {
      const std::size_t comma = std::min(value.find(',', start), value.size());
      const std::string_view item = unicode_text::trim(value.substr(start, comma - start));
      start = comma + 1;
      if (item.empty() || !seen.insert(unicode_text::lower_case(item)).second) continue;
      if (!merged.empty()) merged += ", ";
      merged += item;
    }
  }
  return merged;
}

HarvestPacing fast_harvest_pacing() {
  HarvestPacing pacing;
  pacing.settle_wait /= 10;
  pacing.scroll_wait /= 10;
  return pacing;
}

}  // namespace ft
