/*
 * Normalises the address, fetches the home page and then works through a queue of links taken from
 * it and from the pages read after it. Contacts from each page go into sets that drop duplicates,
 * and after the loop the sets are cut and joined into the record's text fields. A bad address, an
 * early stop or a failed home page returns at once with little more than a status, while a stop
 * during the crawl still delivers what was found so far.
 */
#include "web/site_scan.h"

#include <set>
#include <string>

#include "core/url_normalization.h"
#include "web/html_contacts.h"

namespace ft {

namespace {

// Everything found on the pages read so far; sets keep code-point order for UTF-8 text.
struct FoundContacts {
  std::set<std::string> emails, phones, social_links;

  // True when the page showed an e-mail address or a phone.
  bool add(const PageContacts& page) {
    emails.insert(page.emails.begin(), page.emails.end());
    phones.insert(page.phones.begin(), page.phones.end());
    social_links.insert(page.social_links.begin(), page.social_links.end());
    return !page.emails.empty() || !page.phones.empty();
  }
  bool empty() const { return emails.empty() && phones.empty() && social_links.empty(); }
};

// Set order decides which items survive the cut, not the order of discovery: {a, b, c} with count
// 2 gives "a, b", and count 0 gives an empty string.
std::string join_first(const std::set<std::string>& items, std::size_t count) {
  std::string joined;
  for (const std::string& item : items) {
    if (count-- == 0) break;
    if (!joined.empty()) joined += ", ";
    joined += item;
  }
  return joined;
}

}  // namespace

WebsiteScanner website_scanner(HttpSettings settings) {
  return [settings = std::move(settings)](std::string_view website, std::function<bool()> stopped) {
    return enrich_website(website, std::move(stopped), settings);
  };
}

ContactFindings enrich_website(std::string_view website, std::function<bool()> stopped, const HttpSettings& settings) {
  ContactFindings findings;
  findings.scan_status = "Invalid website";
  const std::string url = normalize_url(website);
  if (url.empty()) return findings;
  const auto stop_requested = [&] { return stopped && stopped(); };
  if (stop_requested()) {
    findings.scan_status = "Stopped";
    return findings;
  }

  HttpClient session(settings);
  FetchResult home = fetch(url, &session);
  if (home.html.empty()) {
    findings.scan_status = home.error.empty() ? "Failed" : "Failed: " + home.error;
    return findings;
  }
  findings.pages_scanned = 1;
  FoundContacts found;
  std::string contact_found = found.add(extract_from_html(home.html, home.final_url)) ? home.final_url : "";
  CrawlQueue crawl;
  crawl.visited.insert(_canonical_link(home.final_url));
  add_candidates(crawl, home.html, home.final_url);

  bool was_stopped = false;
  // The home page already counts as 1, so the loop runs while the count is 1 to 8 and ends at 9.
  while (!crawl.queue.empty() && findings.pages_scanned <= MAX_RELEVANT_PAGES) {
    if (stop_requested()) {
      was_stopped = true;
      break;
    }
    std::string link = *crawl.take_next();
    if (crawl.visited.contains(link)) continue;
    crawl.visited.insert(link);
    // A page that gives no HTML is skipped: it costs a queue entry but none of the page budget.
    FetchResult page = fetch(link, &session);
    if (page.html.empty()) continue;
    // After a redirect the final address can differ from the queued link; marking both keeps
    // either from being fetched again.
    crawl.visited.insert(_canonical_link(page.final_url));
    ++findings.pages_scanned;
    bool shows_contacts = found.add(extract_from_html(page.html, page.final_url));
    // A contact page replaces any earlier choice, so the last one read wins; another page with
    // contacts fills the field just when it is still empty.
    if (_is_contact_page(page.final_url)) {
      contact_found = page.final_url;
    } else if (shows_contacts && contact_found.empty()) {
      contact_found = page.final_url;
    }
    add_candidates(crawl, page.html, page.final_url, true);
  }

  findings.email = join_first(found.emails, MAX_EMAILS);
  findings.phone = join_first(found.phones, MAX_PHONES);
  findings.phone_extra = findings.phone;
  findings.social_links = join_first(found.social_links, MAX_SOCIAL_LINKS);
  findings.contact_page = contact_found;
  // Social links count here but not towards contact_found, so the contact page can be empty beside
  // "Contacts found".
  findings.scan_status = was_stopped ? "Stopped" : found.empty() ? "No contacts found" : "Contacts found";
  return findings;
}

}  // namespace ft
