// Sorting and filtering a result table of 100,000 rows, the work behind a header click or a
// typed filter, and one row arriving into a sorted table.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ui/record_table_model.h"
#include "ui/record_table_proxy.h"

namespace {

constexpr int ROWS = 100000;

std::vector<ft::RecordTableModel::Cells> made_up_rows() {
  std::vector<ft::RecordTableModel::Cells> made;
  made.reserve(ROWS);
  for (int row = 0; row < ROWS; ++row) {
    // 7919 shares no factor with 100,000, so each number from 0 to 99,999 comes up once, but out
    // of order: rows 0, 1 and 13 get 0, 7919 and 2947. A sort by name thus has real work to do.
    // The largest product, 791,892,081, still fits an int.
    const std::string n = std::to_string((row * 7919) % ROWS);
    made.push_back({"Company " + n, "https://www.company" + n + ".example", "info@company" + n + ".example",
                    std::to_string(row % 50 / 10.0), "Street " + n + ", Berlin"});
  }
  return made;
}

ft::RecordTableModel& filled_model() {
  static ft::RecordTableModel model(
      {{"Name", "name"}, {"Website", "website"}, {"Email", "email"}, {"Rating", "rating"}, {"Address", "address"}}, {});
  // The model outlives each benchmark run, and the check keeps a later call from adding the rows
  // again.
  if (model.rowCount() == 0) model.add_rows(made_up_rows());
  return model;
}

void SortByText(benchmark::State& state) {
  ft::RecordTableProxy proxy(&filled_model());
  for (auto _ : state) {
    proxy.sort(0, Qt::AscendingOrder);
    benchmark::DoNotOptimize(proxy.index(0, 0));
    // Column -1 is Qt's value for no sorting. Without this the next round would ask for an order
    // already in place; the time of undoing it is part of the result.
    proxy.sort(-1);
  }
}
BENCHMARK(SortByText)->Unit(benchmark::kMillisecond);

void SortByNumber(benchmark::State& state) {
  ft::RecordTableProxy proxy(&filled_model());
  for (auto _ : state) {
    proxy.sort(3, Qt::DescendingOrder);
    benchmark::DoNotOptimize(proxy.index(0, 0));
    proxy.sort(-1);
  }
}
BENCHMARK(SortByNumber)->Unit(benchmark::kMillisecond);

void Filter(benchmark::State& state) {
  ft::RecordTableProxy proxy(&filled_model());
  // The first text fits only when case is ignored, and then in the website and email cells, as the
  // name has a space before its number. The second is in no row, since the addresses say Street.
  const QString needles[] = {"COMPANY12", "Straße"};
  for (auto _ : state) {
    proxy.set_filter_text(needles[state.range(0)]);
    benchmark::DoNotOptimize(proxy.rowCount());
    proxy.set_filter_text("");
  }
}
BENCHMARK(Filter)->Arg(0)->Arg(1)->ArgNames({"non_ascii"})->Unit(benchmark::kMillisecond);

void RowArrivingWhileSorted(benchmark::State& state) {
  // This benchmark adds rows as it runs, so it has a model of its own and leaves the shared one at
  // its size.
  ft::RecordTableModel model({{"Name", "name"}, {"Website", "website"}}, {});
  for (const auto& row : made_up_rows()) model.add_rows({{row[0], row[1]}});
  ft::RecordTableProxy proxy(&model);
  proxy.sort(0, Qt::AscendingOrder);
  int added = 0;
  // Arriving sorts ahead of Company, so each new row belongs near the top of the sorted table.
  for (auto _ : state) model.add_rows({{"Arriving " + std::to_string(added++), "https://new.example"}});
}
BENCHMARK(RowArrivingWhileSorted)->Unit(benchmark::kMicrosecond);

}  // namespace
