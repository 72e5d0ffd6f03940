/*
 * Makes up companies and writes each one to three tables: as a lead, as a website scan and as a
 * directory entry. SqliteDatabase first creates the schema, then a thin wrapper around the SQLite
 * C interface does the inserts in one transaction. Each value comes from the row number alone or
 * is fixed, so the same count gives the same rows every time. A failed open, prepare or step is
 * thrown as std::runtime_error, and since COMMIT comes last, an error on the way leaves none of
 * the rows behind.
 */
#include "demo_store.h"

#include <sqlite3.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/sqlite_database.h"

namespace ft::bench {

namespace {

constexpr std::array FIRST_WORDS{"Northwind", "Bluepeak", "Harbor", "Lumen", "Cedar", "Atlas", "Brightline", "Kestrel"};
constexpr std::array SECOND_WORDS{"Digital", "Growth", "Search", "Media", "Labs", "Studio", "Partners", "Works"};
constexpr std::array CITIES{"Berlin", "Austin", "Lisbon", "Toronto", "Melbourne", "Dublin", "Denver", "Oslo"};
constexpr std::array CATEGORIES{"SEO agency", "Marketing agency", "Web designer", "Advertising agency"};
constexpr std::array PROVIDERS{"goodfirms", "designrush", "sortlist"};

struct Connection {
  sqlite3* handle = nullptr;
  explicit Connection(const std::filesystem::path& path) {
    if (sqlite3_open(path.c_str(), &handle) != SQLITE_OK) throw std::runtime_error("cannot open " + path.string());
  }
  ~Connection() { sqlite3_close(handle); }
  void exec(const std::string& sql) const {
    char* error = nullptr;
    if (sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      // The text belongs to SQLite and has to be freed, so it is copied before the throw.
      const std::string message = error ? error : "unknown error";
      sqlite3_free(error);
      throw std::runtime_error(message);
    }
  }
  // The values are matched to the question marks by position, so their order must follow the
  // column list in the SQL. A mark without a value would be stored as NULL.
  void insert(const std::string& sql, const std::vector<std::string>& values) const {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sqlite3_errmsg(handle));
    }
    for (size_t i = 0; i < values.size(); ++i) {
      // SQLite counts parameters from 1, the vector from 0. SQLITE_TRANSIENT makes SQLite take its
      // own copy of the text.
      sqlite3_bind_text(statement, int(i) + 1, values[i].c_str(), int(values[i].size()), SQLITE_TRANSIENT);
    }
    const int result = sqlite3_step(statement);
    // Finalizing before the result is checked releases the statement on both paths. An open
    // statement would also keep sqlite3_close from closing the connection.
    sqlite3_finalize(statement);
    if (result != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(handle));
  }
};

struct Company {
  std::string name, slug, city, category, phone, website;
};

// The lists are stepped through at different speeds so that neighbours differ. For n = 70 the
// words are 70 % 8 = 6 and 70 / 8 % 8 = 0, giving Brightline Digital 2, with slug
// brightlinedigital70, city 70 / 3 % 8 = 7 (Oslo), category 70 % 4 = 2 (Web designer) and phone +1
// 555 270 3590.
Company company(int n) {
  Company c;
  const std::string first = FIRST_WORDS[size_t(n) % FIRST_WORDS.size()];
  const std::string second = SECOND_WORDS[size_t(n / 8) % SECOND_WORDS.size()];
  // Eight first words and eight second words give 64 pairs, so from n = 64 on a number is added to
  // keep names apart.
  c.name = first + " " + second + (n >= 64 ? " " + std::to_string(n / 64 + 1) : "");
  c.slug = first + second + std::to_string(n);
  // The cast matters because std::tolower is undefined for negative values, which a plain char can
  // hold.
  for (auto& ch : c.slug) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  c.city = CITIES[size_t(n / 3) % CITIES.size()];
  c.category = CATEGORIES[size_t(n) % CATEGORIES.size()];
  c.phone = "+1 555 " + std::to_string(200 + n % 800) + " " + std::to_string(1000 + (n * 37) % 9000);
  c.website = "https://www." + c.slug + ".example";
  return c;
}

}  // namespace

void fill_demo_store(const std::filesystem::path& db_path, int rows_per_table) {
  // The unnamed object is destroyed at the end of this statement, before the second connection
  // opens the file.
  SqliteDatabase{db_path};  // creates the schema
  Connection db(db_path);
  db.exec("BEGIN");
  for (int n = 0; n < rows_per_table; ++n) {
    const Company c = company(n);
    // Ratings lie between 3.0 and 4.9: n = 5 gives 3 + 1 and 35 % 10, so 4.5.
    const std::string rating = std::to_string(3 + n % 2) + "." + std::to_string((n * 7) % 10);
    db.insert(
        "INSERT INTO leads (name, category, address, phone, website, email, social_links, contact_page, rating, "
        "review_count, maps_url, keyword, location, extracted_at) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {c.name, c.category, std::to_string(10 + n % 90) + " Market Street, " + c.city, c.phone, c.website,
         "hello@" + c.slug + ".example", "https://www.linkedin.com/company/" + c.slug, c.website + "/contact", rating,
         std::to_string(12 + n % 400), "https://www.google.com/maps/place/" + c.slug, "SEO agency", c.city,
         "2026-12-15T03:00:00+00:00"});
    // The scan has the website and phone of the lead, but the three tables each use a different
    // mailbox name, so a row's email tells which table it came from.
    db.insert(
        "INSERT INTO website_scans (website, email, phone, social_links, contact_page, status, scanned_at) "
        "VALUES (?,?,?,?,?,?,?)",
        {c.website, "info@" + c.slug + ".example", c.phone, "https://www.facebook.com/" + c.slug,
         c.website + "/contact", "Contacts found (" + std::to_string(2 + n % 7) + " pages scanned)",
         "2026-12-15T03:00:00+00:00"});
    db.insert(
        "INSERT INTO directory_leads (provider, source_id, name, category, address, phone, website, email, "
        "social_links, contact_page, source_url, keyword, location, status, extracted_at, updated_at) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {PROVIDERS[size_t(n) % PROVIDERS.size()], c.slug, c.name, c.category, c.city, c.phone, c.website,
         "team@" + c.slug + ".example", "https://www.instagram.com/" + c.slug, c.website + "/contact",
         "https://directory.example/company/" + c.slug, "SEO agencies", c.city, "Contacts found",
         "2026-12-15T03:00:00+00:00", "2026-12-15T03:00:00+00:00"});
  }
  db.exec("COMMIT");
}

}  // namespace ft::bench
