#pragma once
// What the units of the database kinds share at load and unload.
namespace vindra {

// Waits a bounded time for searches left running on their workers, so that the library's
// code is not unloaded under them (on Windows the workers also hold the library loaded).
void WaitForSearchWorkers();

}  // namespace vindra
