/*
 * Carries one directory results page from harvest to stored rows. run_directory_scan harvests the
 * page, then process_rows takes the rows in list order: an optional website scan, a merge of its
 * findings into the row, then the save and the report. The stop flag and the count are shared
 * along the way, the count getting its total before the first row. Failures are sorted by reach: a
 * failed website scan or a refused save marks one row, while other exceptions end the run.
 */
#include "jobs/directory_scan_job.h"

#include <algorithm>
#include <exception>
#include <future>
#include <set>
#include <vector>

#include "core/unicode_text.h"
#include "core/utf8.h"
#include "directory/directory_access_error.h"
#include "jobs/item_loop.h"

namespace ft {

namespace {

std::string counted_listings(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " recognizable listing" : " recognizable listings");
}

// A website scan that fails outright counts as a failed scan of that website, as the scanner's
// own network failures do: one bad website must not cost the rows after it.
ContactFindings scan_website(const std::string& website, const StopFlag& stop, const WebsiteScanner& scanner) {
  // The lambda borrows website, stop and scanner by reference, which holds because get() below
  // blocks until the thread is done. get() also rethrows the scanner's exception here, where it
  // becomes a status.
  auto scan = std::async(std::launch::async, [&] { return scanner(website, [&stop] { return stop.is_set(); }); });
  try {
    return scan.get();
  } catch (const std::exception& failure) {
    ContactFindings findings;
    findings.scan_status = failed_item_status(failure);
    return findings;
  }
}

void process_rows(std::vector<DirectoryRow>& rows, const DirectoryScanRequest& request, const StopFlag& stop,
                  const Database& database, const JobCallbacks<DirectoryRow>& callbacks, const WebsiteScanner& scanner,
                  ItemCount& count) {
  const auto save = [&database](const DirectoryRow& row) { database.save_directory_lead(row); };
  for (std::size_t index = 1; index <= count.total; ++index) {
    // Tested only between rows, so a row whose website scan was cut short is still saved and
    // reported before the loop ends.
    if (stop.is_set()) break;
    DirectoryRow& row = rows[index - 1];
    report(callbacks.log, "Processing " + item_fraction(index, count.total) + ": " + row.name);
    // A row without a website, or with enrichment off, keeps the status it was harvested with and
    // is saved all the same.
    if (request.enrich && !row.website.empty())
      row = enriched_directory_row(row, scan_website(row.website, stop, scanner));
    save_and_report_item(row, save, callbacks, count);
  }
}

}  // namespace

JobOutcome run_directory_scan(const DirectoryScanRequest& request, const StopFlag& stop, const Database& database,
                              const JobCallbacks<DirectoryRow>& callbacks, const DirectoryScanOptions& options) {
  const WebsiteScanner scanner = options.scanner ? options.scanner : website_scanner();
  const auto status = [&callbacks](const std::string& text) { report(callbacks.log, text); };
  ItemCount count;
  try {
    std::vector<DirectoryRow> rows = extract_directory_page(
        request.url, request.max_results, status, [&stop] { return stop.is_set(); }, request.keyword, options.pacing);
    // The progress of each row is divided by this total, so it must be set before process_rows;
    // with no rows the loop, and so the division, never runs.
    count.total = rows.size();
    status("Found " + counted_listings(count.total) + ". Processing contacts...");
    process_rows(rows, request, stop, database, callbacks, scanner, count);
  } catch (const DirectoryAccessError& refusal) {
    return end_job(callbacks, {JobEnd::not_started, std::string("Directory scan not started: ") + refusal.what()});
  } catch (const std::exception& failure) {
    return end_job(callbacks, {JobEnd::failed, std::string("Directory scan failed: ") + failure.what(), count.unsaved});
  } catch (...) {
    return end_job(callbacks, {JobEnd::failed, "Directory scan failed: unknown error", count.unsaved});
  }
  return end_job(callbacks,
                 {JobEnd::finished, items_done_message("Directory scan", count, stop.is_set()), count.unsaved});
}

DirectoryRow enriched_directory_row(DirectoryRow row, const ContactFindings& findings) {
  // The row's own values come first and keep their spelling: "X, y" merged with "x, z" gives "X,
  // y, z".
  row.email = _merge_contact_values({row.email, findings.email});
  // A scanner that reports no phone of its own may still carry the website's phones as extras.
  row.phone = _merge_contact_values({row.phone, findings.phone.empty() ? findings.phone_extra : findings.phone});
  row.social_links = _merge_contact_values({row.social_links, findings.social_links});
  row.contact_page = findings.contact_page;
  // Tested first, so a stopped scan shows as stopped even when it found contacts; those merged
  // above stay in the row.
  if (findings.scan_status == "Stopped") {
    row.status = "Stopped";
  } else if (!row.email.empty() || !row.phone.empty() || !row.social_links.empty()) {
    // This looks at the merged row, not at the findings: a phone already harvested from the
    // directory page gives "Contacts found" even when the website scan failed.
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
      // The last item has no comma after it; capping npos at the size makes start one past the
      // end, which ends the loop. Uncapped, npos + 1 would wrap to 0 and start over.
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
  // Both waits are cut from HarvestPacing's own defaults, so a change of those carries over.
  pacing.settle_wait /= 10;
  pacing.scroll_wait /= 10;
  return pacing;
}

}  // namespace ft
