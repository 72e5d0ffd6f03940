#pragma once
// Fills a store with plausible made-up rows: the same number in each of the three result tables.
#include <filesystem>

namespace ft::bench {

// Creates the store (schema included) when missing and inserts the rows in one transaction.
void fill_demo_store(const std::filesystem::path& db_path, int rows_per_table);

}  // namespace ft::bench
