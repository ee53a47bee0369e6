/*
 * Runs a module's search or lookup as the work of a tModuleCall and hands what it wrote to the
 * caller's callback. Work and completion share one heap-allocated result: the worker fills it,
 * then the completion reads it. Row blocks go ahead of that result as posted steps. An exception
 * from the module is turned into a failed outcome, so the completion finds an outcome either way.
 */
#include "db/vdrSearchRun.h"

#include "base/Failure.h"
#include "db/vdrDBUnits.h"
#include "db/vdrRowStream.h"
#include "support/uLog.h"

namespace vindra {
namespace {

tModuleCall::tWork SearchWork(std::shared_ptr<IDataAccess> module, tSearchRequest request,
                              std::shared_ptr<tSearchRun::tResult> result, tSearchRun::tOnRows onRows) {
  return [module = std::move(module), request = std::move(request), result, onRows = std::move(onRows)](
             tSearchControl& control, const tModuleCall::tPostStep& post) {
    // The blocks reach the user-interface thread before the outcome: the queue keeps the order.
    tRowStream stream([&post, &onRows](std::shared_ptr<tDataSet> block) {
      // Each posted step holds its own copy of `onRows` and a share of the block, since it may run
      // after the worker has moved on to the next block or finished.
      post([onRows, block = std::move(block)] { onRows(*block); });
    });
    if (onRows) control.SetRowStream(&stream);
    try {
      result->Outcome = module->Search(request, control, result->Rows);
    } catch (...) {
      // A module breaks its word to end every search with an outcome: the search failed.
      result->Outcome = {.End = tSearchEnd::Failed, .Code = drUnknownError,
                         .Failure = {.Text = CurrentFailureMessage()}};
      LogMessage("The search failed: " + result->Outcome.Failure.Text);
    }
    // The stream is local to this call, so the control must let go of it on both paths before it
    // is destroyed.
    control.SetRowStream(nullptr);
    // The added one keeps a tick of 0 apart from the field's initial 0.
    result->EndTick = TickCount() + 1;
  };
}

}  // namespace

struct tLookupRun::tResult {
  tSearchOutcome Outcome;
  TextList Items;
};

tLookupRun::tLookupRun(std::shared_ptr<IDataAccess> module, tSearchRequest request, std::size_t maxItems,
                       tOnDone onDone)
    : tLookupRun(std::move(module), std::move(request), maxItems, std::move(onDone), std::make_shared<tResult>()) {}

// Takes the result as a parameter so that both closures can capture the same one while `call_` is
// being constructed.
tLookupRun::tLookupRun(std::shared_ptr<IDataAccess> module, tSearchRequest request, std::size_t maxItems,
                       tOnDone onDone, const std::shared_ptr<tResult>& result)
    : call_(
          [module = std::move(module), request = std::move(request), maxItems, result](tSearchControl& control,
                                                                                      const tModuleCall::tPostStep&) {
            try {
              result->Outcome = module->LookUp(request, maxItems, control, result->Items);
            } catch (...) {
              result->Outcome = {.End = tSearchEnd::Failed, .Code = drUnknownError,
                                 .Failure = {.Text = CurrentFailureMessage()}};
              LogMessage("The lookup failed: " + result->Outcome.Failure.Text);
            }
          },
          [result, onDone = std::move(onDone)] { onDone(result->Outcome, result->Items); }) {}

tSearchRun::tSearchRun(std::shared_ptr<IDataAccess> module, tSearchRequest request, tOnRows onRows, tOnDone onDone)
    : tSearchRun(std::move(module), std::move(request), std::move(onRows), std::move(onDone),
                 std::make_shared<tResult>()) {}

tSearchRun::tSearchRun(std::shared_ptr<IDataAccess> module, tSearchRequest request, tOnRows onRows, tOnDone onDone,
                       const std::shared_ptr<tResult>& result)
    : call_(SearchWork(std::move(module), std::move(request), result, std::move(onRows)),
            [result, onDone = std::move(onDone)] { onDone(*result); }) {}

void WaitForSearchWorkers() {
#ifndef _WIN32
  // Natively nothing holds the library for a worker; on Windows each worker holds it, and
  // at process exit the system has ended them already.
  tWorkerThread::WaitForAll(std::chrono::seconds(5));
#endif
}

}  // namespace vindra
