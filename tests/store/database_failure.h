#pragma once
#include <gtest/gtest.h>

#include "store/database_error.h"

namespace ft::test {

// The DatabaseError the body raised; a body that raised none fails the test.
template <class Body>
DatabaseError failure_of(Body body) {
  try {
    body();
  } catch (const DatabaseError& error) {
    return error;
  }
  ADD_FAILURE() << "no DatabaseError";
  return DatabaseError("", 0);
}

}  // namespace ft::test
