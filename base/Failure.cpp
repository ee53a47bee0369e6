#include "base/Failure.h"

#include <atomic>

namespace vindra {
namespace {
std::atomic<tDroppedFailureSink> g_droppedFailureSink{nullptr};
}  // namespace

std::string FailureMessage(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown failure";
  }
}

void ReportDroppedFailure(std::string_view where) noexcept {
  const tDroppedFailureSink sink = g_droppedFailureSink.load();
  if (!sink) return;
  try {
    sink(std::string(where) + " failed: " + CurrentFailureMessage());
  } catch (const std::exception&) {
    // The sink itself failed (out of memory): there is nowhere left to tell.
  }
}

void SetDroppedFailureSink(tDroppedFailureSink sink) noexcept { g_droppedFailureSink = sink; }

}  // namespace vindra
