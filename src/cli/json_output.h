#pragma once
#include <iostream>
#include <nlohmann/json.hpp>

#include "core/record.h"

namespace ft::cli {

// Keys in the record's own order; whole numbers stay numbers, no value becomes null.
nlohmann::ordered_json to_json(const Record& record);

// One JSON object on its own line, flushed so a pipe sees each result as it arrives.
void print_json_line(const Record& record, std::ostream& out = std::cout);

}  // namespace ft::cli
