#pragma once
#include <array>

namespace ft {

// The four tables, in creation order: leads, website_scans, runs, directory_leads. Each is
// created only when missing; an existing table is used as it is.
extern const std::array<const char*, 4> create_table_statements;

}  // namespace ft
