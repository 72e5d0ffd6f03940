#pragma once
#include <stdexcept>

#include "store/database.h"

namespace ft {

inline constexpr StoredTable STORED_TABLES[] = {StoredTable::leads, StoredTable::website_scans,
                                                StoredTable::directory_leads};

// The table's name in SQL; table names reach a statement only from here.
inline const char* stored_table_name(StoredTable table) {
  switch (table) {
    case StoredTable::leads:
      return "leads";
    case StoredTable::website_scans:
      return "website_scans";
    case StoredTable::directory_leads:
      return "directory_leads";
  }
  throw std::invalid_argument("unknown result table");
}

}  // namespace ft
