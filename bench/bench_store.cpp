// The lead store on a full file: reading 100,000 rows back for the window, and the duplicate
// test plus insert of one more lead, whose four rules each search an index.
// Run: build/bench/bench_store
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>

#include "store/sqlite_connection.h"
#include "store/sqlite_database.h"
#include "support/temp_folder.h"

namespace {

constexpr int ROW_COUNT = 100'000;

class FullStore {
 public:
  FullStore() {
    // The database is built before the raw connection opens the same file, since the inserts below
    // need its tables to be there already.
    db_.emplace(folder_ / "leads.db");
    ft::sqlite::Connection connection(db_->path());
    // One write transaction spans all 200,000 inserts. Without it SQLite would commit each insert
    // on its own, and filling the store would take far longer.
    ft::sqlite::Transaction transaction(connection, ft::sqlite::Transaction::Kind::write);
    auto insert = [&](const char* sql) { return connection.prepare(sql); };
    for (int i = 0; i < ROW_COUNT; ++i) {
      const std::string site = "site-" + std::to_string(i) + ".example";
      auto lead = insert(
          "INSERT INTO leads (name, address, phone, website, email, maps_url, keyword, location, created_at, "
          "updated_at) VALUES (?, ?, ?, ?, ?, ?, 'SEO agency', 'New York', '2024-05-01T09:00:00+00:00', "
          "'2024-05-01T09:00:00+00:00')");
      lead.bind(1, "Business " + std::to_string(i));
      lead.bind(2, std::to_string(i) + " Main St, New York");
      // Adding 100000 keeps the last part six digits wide: row 0 ends in 100000 and row 99,999 in
      // 199999.
      lead.bind(3, "+1 212-555-" + std::to_string(100000 + i));
      lead.bind(4, "https://" + site + "/");
      lead.bind(5, "info@" + site);
      lead.bind(6, "https://maps.example/place/" + std::to_string(i));
      lead.step();
      auto scan = insert(
          "INSERT INTO website_scans (website, email, status, scanned_at) VALUES (?, ?, 'Done', "
          "'2024-05-01T09:00:00+00:00')");
      scan.bind(1, "https://" + site + "/");
      scan.bind(2, "info@" + site);
      scan.step();
    }
    transaction.commit();
  }
  const ft::Database& db() const { return *db_; }

 private:
  // Declared before the database, so it is destroyed after it: the store is closed by the time its
  // folder goes.
  ft::test::TempFolder folder_;
  std::optional<ft::SqliteDatabase> db_;
};

// The store is filled on the first call and then shared by the benchmarks here. Each calls this
// ahead of its timed loop, so the filling is not measured.
const FullStore& full_store() {
  static const FullStore store;
  return store;
}

void BM_GetLeads(benchmark::State& state) {
  const auto& db = full_store().db();
  for (auto _ : state) benchmark::DoNotOptimize(db.get_leads());
  // Makes the reported rate one of rows, not calls: 10 iterations count as 1,000,000 items.
  state.SetItemsProcessed(state.iterations() * ROW_COUNT);
}

void BM_GetScans(benchmark::State& state) {
  const auto& db = full_store().db();
  for (auto _ : state) benchmark::DoNotOptimize(db.get_scans());
  state.SetItemsProcessed(state.iterations() * ROW_COUNT);
}

void BM_SaveNewLeadAmong100k(benchmark::State& state) {
  const auto& db = full_store().db();
  static int next = 0;  // kept across runs, so every lead is new
  for (auto _ : state) {
    ft::Lead lead;
    lead.name = "New business " + std::to_string(next);
    lead.address = std::to_string(next) + " Side St";
    lead.phone = "+1 646-555-" + std::to_string(next);
    lead.website = "https://new-" + std::to_string(next) + ".example/";
    // The number goes up only here, in the last field, so all fields of one lead carry the same
    // one. An increment further up would mix two numbers in a lead.
    lead.maps_url = "https://maps.example/place/new-" + std::to_string(next++);
    if (!db.save_lead(lead)) state.SkipWithError("a new lead was taken for a duplicate");
  }
}

// The duplicate test alone, without the commit of an insert, whose wait on the disk dominates a save.
void BM_DuplicateTestAmong100k(benchmark::State& state) {
  const auto& db = full_store().db();
  ft::Lead lead;
  lead.name = "Unknown business";
  lead.address = "1 Nowhere St";
  lead.phone = "+1 646-555-0000";
  lead.website = "https://unknown.example/";
  lead.maps_url = "https://maps.example/place/unknown";
  // The lead is built once, outside the timing, and can be asked for again and again because the
  // test does not store it.
  for (auto _ : state) {
    if (db.lead_exists(lead)) state.SkipWithError("an unknown lead was taken for a duplicate");
  }
}

// The library runs benchmarks in the order of registration by default. The two reads therefore
// come before the saves, while each table still holds the ROW_COUNT rows their rates are based on.
BENCHMARK(BM_GetLeads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetScans)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveNewLeadAmong100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DuplicateTestAmong100k)->Unit(benchmark::kMillisecond);

}  // namespace
