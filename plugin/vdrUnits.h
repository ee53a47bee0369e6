#pragma once
// The units of the plug-in are set up when the library loads and torn down when it unloads,
// in one fixed order (torn down in reverse), rather than by global constructors whose order
// C++ leaves open.
#include <string>
#include <vector>

namespace vindra {

struct UnitEntry {
  const char* name;
  void (*initialize)();
  void (*finalize)();
};

// The units in load order.
const std::vector<UnitEntry>& Units();

// Idempotent: a second load or unload does nothing.
void LoadUnits();
void UnloadUnits();
bool UnitsLoaded();

}  // namespace vindra
