// The lead store on a PostgreSQL server of 100,000 leads (the tests' own server, on loopback, with
// fsync off): reading them back for the window, the duplicate test, and saving new leads from one
// thread and from eight at once, each save its test and insert under the rule locks.
// Run: build/bench/bench_postgres_store
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>

#include "store/pg_connection.h"
#include "store/postgres_database.h"
#include "support/postgres_server.h"

namespace {

constexpr int ROW_COUNT = 100'000;

class FullStore {
 public:
  FullStore() {
    const std::string url = ft::test::PostgresServer::instance().fresh_database_url();
    db_ = std::make_unique<ft::PostgresDatabase>(url);
    ft::pg::Connection connection(url);
    connection.exec(
        "INSERT INTO leads (name, address, phone, website, email, maps_url, keyword, location, created_at, "
        "updated_at) SELECT 'Business ' || i, i || ' Main St, New York', '+1 212-555-' || (100000 + i), "
        "'https://site-' || i || '.example/', 'info@site-' || i || '.example', 'https://maps.example/place/' || i, "
        "'SEO agency', 'New York', '2024-05-01T09:00:00+00:00', '2024-05-01T09:00:00+00:00' "
        "FROM generate_series(1, $1::int) AS i",
        {std::int64_t{ROW_COUNT}});
    connection.exec("ANALYZE leads");
  }
  const ft::Database& db() const { return *db_; }

 private:
  std::unique_ptr<ft::PostgresDatabase> db_;
};

const FullStore& full_store() {
  static const FullStore store;
  return store;
}

ft::Lead new_lead(int number) {
  ft::Lead lead;
  lead.name = "New business " + std::to_string(number);
  lead.address = std::to_string(number) + " Side St";
  lead.phone = "+1 646-555-" + std::to_string(number);
  lead.website = "https://new-" + std::to_string(number) + ".example/";
  lead.maps_url = "https://maps.example/place/new-" + std::to_string(number);
  return lead;
}

void BM_GetLeads(benchmark::State& state) {
  const auto& db = full_store().db();
  for (auto _ : state) benchmark::DoNotOptimize(db.get_leads());
  state.SetItemsProcessed(state.iterations() * ROW_COUNT);
}

void BM_DuplicateTestAmong100k(benchmark::State& state) {
  const auto& db = full_store().db();
  const ft::Lead lead = new_lead(-1);
  for (auto _ : state) {
    if (db.lead_exists(lead)) state.SkipWithError("an unknown lead was taken for a duplicate");
  }
}

// Kept across runs and threads, so every lead is new.
std::atomic<int> next_lead{0};

void BM_SaveNewLeadAmong100k(benchmark::State& state) {
  const auto& db = full_store().db();
  for (auto _ : state) {
    if (!db.save_lead(new_lead(next_lead++))) state.SkipWithError("a new lead was taken for a duplicate");
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_GetLeads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DuplicateTestAmong100k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveNewLeadAmong100k)->Unit(benchmark::kMicrosecond)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
