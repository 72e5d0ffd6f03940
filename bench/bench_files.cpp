// Website list reading and table export at 100,000 rows, and reading a workbook whose every row
// (1,048,576) holds an address.
// Run: build/bench/bench_files
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/export.h"
#include "files/website_list.h"
#include "support/temp_folder.h"

namespace {

// Times reading website lists from CSV and XLSX files and exporting contact rows to the same two
// formats. The input files and rows are generated on first use and kept in function-level statics,
// so benchmarks that share one build it once. Each benchmark fetches its input before its loop
// starts, which keeps generation out of the measured time. Lists and exports live under one
// scratch folder.
constexpr int ROW_COUNT = 100'000;
// The XLSX format allows no more rows than this in a worksheet.
constexpr lxw_row_t FULL_WORKSHEET_ROWS = 1'048'576;

// Gives each index its own host, such as site-42.example for 42, so no list repeats a site.
std::string site(int i) { return "site-" + std::to_string(i) + ".example"; }

// One scratch folder for the whole run, holding the generated lists and the exports.
const ft::test::TempFolder& scratch() {
  static const ft::test::TempFolder instance;
  return instance;
}

const std::filesystem::path& csv_list() {
  // The lambda runs on the first call only. Its stream closes as it returns, so the file is
  // complete before a caller sees the path.
  static const std::filesystem::path path = [] {
    auto file = scratch().path() / "websites.csv";
    std::ofstream out(file);
    out << "website,notes\n";
    for (int i = 0; i < ROW_COUNT; ++i) out << (i % 10 == 0 ? "https://www." : "") << site(i) << ",lead " << i << "\n";
    return file;
  }();
  return path;
}

const std::filesystem::path& xlsx_list() {
  static const std::filesystem::path path = [] {
    auto file = scratch().path() / "websites.xlsx";
    lxw_workbook* workbook = workbook_new(file.c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Websites");
    worksheet_write_string(sheet, 0, 0, "Website", nullptr);
    worksheet_write_string(sheet, 0, 1, "Rank", nullptr);
    for (int i = 0; i < ROW_COUNT; ++i) {
      // Row 0 holds the headings, so site 0 goes to row 1 and the last site, 99,999, to row
      // 100,000.
      const auto row = static_cast<lxw_row_t>(i + 1);
      worksheet_write_string(sheet, row, 0, site(i).c_str(), nullptr);
      worksheet_write_number(sheet, row, 1, i, nullptr);
    }
    // Closing is what writes the file and frees the workbook, so its result decides whether the
    // list exists. If this throws, the static stays uninitialised and the next call tries again.
    if (workbook_close(workbook) != LXW_NO_ERROR) throw std::runtime_error("cannot write the XLSX list");
    return file;
  }();
  return path;
}

// Written in constant-memory mode, which stores every cell as an inline string: the larger form.
const std::filesystem::path& full_worksheet_list() {
  static const std::filesystem::path path = [] {
    auto file = scratch().path() / "every-row.xlsx";
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(file.c_str(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    // Constant-memory mode flushes a row once a later one is begun, so rows must be written in
    // ascending order. There is no heading row: the first address is in row 0.
    for (lxw_row_t row = 0; row < FULL_WORKSHEET_ROWS; ++row) {
      worksheet_write_string(sheet, row, 0, ("https://www." + site(static_cast<int>(row)) + "/contact").c_str(),
                             nullptr);
    }
    if (workbook_close(workbook) != LXW_NO_ERROR) throw std::runtime_error("cannot write the full XLSX list");
    return file;
  }();
  return path;
}

const std::vector<ft::Record>& scan_rows() {
  static const std::vector<ft::Record> rows = [] {
    std::vector<ft::Record> records;
    records.reserve(ROW_COUNT);
    // Records run from the highest id down to 1. The phone suffix stays within 1000 to 9999: id
    // 100,000 leaves remainder 1000 and gives 2000. The email field holds a comma, so a CSV export
    // has to quote it.
    for (int i = ROW_COUNT; i > 0; --i) {
      records.push_back({{"id", std::int64_t{i}},
                         {"website", "https://" + site(i) + "/"},
                         {"email", "info@" + site(i) + ", sales@" + site(i)},
                         {"phone", "+1 212-555-" + std::to_string(1000 + i % 9000)},
                         {"social_links", "https://www.linkedin.com/company/" + site(i)},
                         {"contact_page", "https://" + site(i) + "/contact"},
                         {"status", "Done"},
                         {"scanned_at", "2024-05-01T09:30:05.123456+00:00"}});
    }
    return records;
  }();
  return rows;
}

// The item rate is based on the rows given by the caller, while the websites counter shows how
// many entries the reader returned.
void read_website_list(benchmark::State& state, const std::filesystem::path& path, std::int64_t rows) {
  std::size_t found = 0;
  for (auto _ : state) {
    found = ft::read_website_file(path).size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["websites"] = static_cast<double>(found);
  state.SetItemsProcessed(state.iterations() * rows);
}

void BM_ReadWebsiteFileCsv(benchmark::State& state) { read_website_list(state, csv_list(), ROW_COUNT); }
void BM_ReadWebsiteFileXlsx(benchmark::State& state) { read_website_list(state, xlsx_list(), ROW_COUNT); }
void BM_ReadWebsiteFileXlsxEveryRow(benchmark::State& state) {
  read_website_list(state, full_worksheet_list(), FULL_WORKSHEET_ROWS);
}

void export_scan_rows(benchmark::State& state, const char* ext) {
  const auto& rows = scan_rows();
  const auto folder = scratch().path() / "exports";
  std::uintmax_t bytes = 0;
  for (auto _ : state) {
    const auto written = ft::export_rows(rows, folder, "website_contacts", ext).path;
    // Every export is a new file: removed at once, so the folder does not fill with numbered names.
    state.PauseTiming();
    // The size has to be read before the file is removed; the counter reports that of the last
    // export, in units of 1,000,000 bytes.
    bytes = std::filesystem::file_size(written);
    std::filesystem::remove(written);
    state.ResumeTiming();
  }
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
  state.SetItemsProcessed(state.iterations() * ROW_COUNT);
}

void BM_ExportRowsCsv(benchmark::State& state) { export_scan_rows(state, "csv"); }
void BM_ExportRowsXlsx(benchmark::State& state) { export_scan_rows(state, "xlsx"); }

BENCHMARK(BM_ReadWebsiteFileCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWebsiteFileXlsx)->Unit(benchmark::kMillisecond);
// Fixed at one pass over the million rows, where the library would otherwise choose the count
// itself.
BENCHMARK(BM_ReadWebsiteFileXlsxEveryRow)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExportRowsCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportRowsXlsx)->Unit(benchmark::kMillisecond);

}  // namespace
