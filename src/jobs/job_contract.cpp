/*
 * Words the count of refused rows, singular only for one.
 */
#include "jobs/job_contract.h"

namespace ft {

std::string unsaved_results_message(std::size_t unsaved) {
  return std::to_string(unsaved) + (unsaved == 1 ? " result" : " results") + " could not be saved.";
}

}  // namespace ft
