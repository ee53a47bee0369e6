#pragma once
// Failures of the data access layer. A tDbError carries the text a user or the log should see
// (for a database, the server's or the driver's own message) and, where the driver gave them,
// the SQLSTATE and the driver's own code of its first diagnostic.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace vindra {

class tDbError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  tDbError(const std::string& message, std::string sqlState, std::int64_t nativeCode)
      : std::runtime_error(message), SqlState(std::move(sqlState)), NativeCode(nativeCode) {}

  std::string SqlState;      // five characters, or empty when the driver gave none
  std::int64_t NativeCode = 0;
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
  tBindError(int index, const tDbError& cause) : tDbError(cause), Index(index) {}
  int Index;
};

}  // namespace vindra
