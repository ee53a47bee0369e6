#pragma once
// Failures of the data access layer. A tDbError carries the text a user or the log should see
// (for a database, the server's or the driver's own message).
#include <stdexcept>
#include <string>

namespace vindra {

class tDbError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Misuse of the in-memory data set or a filter/index it cannot apply.
class tDataSetError : public tDbError {
 public:
  using tDbError::tDbError;
};

// A statement parameter whose value could not be set; `Index` counts from 0.
class tBindError : public tDbError {
 public:
  tBindError(int index, const std::string& message) : tDbError(message), Index(index) {}
  int Index;
};

}  // namespace vindra
