#pragma once
#include <array>

namespace ft {

// The four tables, in creation order: leads, website_scans, runs, directory_leads. Each is
// created only when missing; an existing table is used as it is.
extern const std::array<const char*, 4> CREATE_TABLE_STATEMENTS;

// Lookups of the duplicate rules on website, phone, and name with address; created when missing,
// so an existing store gains them. Plain indexes that any SQLite reader understands.
extern const std::array<const char*, 3> CREATE_INDEX_STATEMENTS;

}  // namespace ft
