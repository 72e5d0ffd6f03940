#pragma once
// How a job's outcome ends the command: the line about unsaved rows, then the exit status.
#include "jobs/job_contract.h"

namespace ft::cli {

// 0 for a finished run whose rows all reached the store and stdout; 2 when the job did not
// start on the input; 1 otherwise, after the last stderr line says how many rows were not saved.
int job_exit_status(const JobOutcome& outcome);

}  // namespace ft::cli
