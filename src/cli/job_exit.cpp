/*
 * Turns a job's outcome into an exit status, looking at unsaved rows first, so even a finished job
 * can return 1.
 */
#include "cli/job_exit.h"

#include <iostream>

namespace ft::cli {

int job_exit_status(const JobOutcome& outcome) {
  if (outcome.unsaved > 0) {
    std::cerr << unsaved_results_message(outcome.unsaved) << std::endl;
    return 1;
  }
  switch (outcome.end) {
    case JobEnd::finished:
      return std::cout ? 0 : 1;
    case JobEnd::not_started:
      return 2;
    case JobEnd::failed:
      break;
  }
  return 1;
}

}  // namespace ft::cli
