#pragma once
// What the bindings share about fetching rows into a data set.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace vindra {

// Asked before each row is fetched: false stops the fetch.
using tRowGate = std::function<bool()>;

// No bound on the rows a fetch appends.
inline constexpr std::size_t kAllRows = SIZE_MAX;

// Complete: the target holds every row of the result. Cut: the result had more rows than the
// fetch's bound, and the target holds the first ones, open. Stopped: the gate ended the
// fetch, and the target is closed.
enum class tFetchEnd { Complete, Cut, Stopped };

}  // namespace vindra
