#pragma once
// A job's two ends on the command line: its reports as JSON lines and stderr texts, and its
// outcome as the exit status.
#include <iostream>
#include <string>

#include "cli/json_output.h"
#include "core/records.h"
#include "jobs/job_contract.h"

namespace ft::cli {

// Each row as a JSON line on stdout; log lines and the final message on stderr.
template <typename Row>
JobCallbacks<Row> printing_callbacks() {
  JobCallbacks<Row> callbacks;
  callbacks.result = [](const Row& row) { print_json_line(to_record(row)); };
  callbacks.log = [](const std::string& text) { std::cerr << text << std::endl; };
  callbacks.done = callbacks.log;
  return callbacks;
}

// 0 for a finished run whose rows all reached the store and stdout; 2 when the job did not
// start on the input; 1 otherwise, after the last stderr line says how many rows were not saved.
int job_exit_status(const JobOutcome& outcome);

}  // namespace ft::cli
