#pragma once
// What the bindings share about fetching rows into a data set.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace vindra {

// Asked before each row is fetched: false stops the fetch.
using tRowGate = std::function<bool()>;

// No bound on the rows a fetch appends.
inline constexpr std::size_t kAllRows = SIZE_MAX;

// Complete: the target holds every row of the result. Cut: the result had more rows than the
// fetch's bound, and the target holds the first ones, open. Stopped: the gate ended the
// fetch, and the target is closed.
enum class tFetchEnd { Complete, Cut, Stopped };

// Values of one column that could not be read as the column's type: they show the text the
// driver gave instead, and the search goes on. One note a column and fetch, for the log.
struct tFetchNote {
  std::string Column;
  std::string Type;        // what the values were to be read as
  std::string FirstValue;  // the driver's text of the first of them
  size_t Count = 0;

  std::string Text() const {
    return "The column " + Column + " holds " + std::to_string(Count) + (Count == 1 ? " value" : " values") +
           " that cannot be read as " + Type + "; shown as the driver's text, the first: '" + FirstValue + "'";
  }
};

}  // namespace vindra
