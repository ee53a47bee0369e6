#pragma once
// What the bindings share about fetching rows into a data set.
#include <functional>

namespace vindra {

// Asked before each row is fetched: false stops the fetch.
using tRowGate = std::function<bool()>;

enum class tFetchEnd { Complete, Stopped };

}  // namespace vindra
