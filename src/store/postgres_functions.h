#pragma once
// SQL functions that give PostgreSQL the exact meanings the store shares with SQLite: lower() of
// A to Z alone (the duplicate rule), and the result tables' filter and number order (as
// store/cell_match.h reads a cell). They are part of the schema, created with the tables.
#include <string>
#include <vector>

namespace ft {

// (text) -> text: A to Z lowered, every other character as it is.
inline constexpr const char* POSTGRES_ASCII_LOWER = "ferntrace_ascii_lower";
// (text) -> text: each character by Unicode simple case folding, as the filter compares letters.
inline constexpr const char* POSTGRES_CASE_FOLD = "ferntrace_case_fold";
// (text) -> double precision: the cell's value when it reads whole as a number, else NULL.
inline constexpr const char* POSTGRES_SORT_NUMBER = "ferntrace_sort_number";

// The statements that create (or replace) the three functions.
const std::vector<std::string>& postgres_function_statements();

}  // namespace ft
