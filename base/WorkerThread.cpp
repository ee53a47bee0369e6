#include "base/WorkerThread.h"

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

#include "base/Failure.h"

namespace vindra {

struct tWorkerThread::tState {
  std::function<void()> work;
  mutable std::mutex mutex;
  mutable std::condition_variable done;
  bool finished = false;

  void Run() {
    try {
      work();
    } catch (...) {
      // The work reports its own failures; nothing may unwind out of a thread.
      ReportDroppedFailure("A worker's task");
    }
    work = nullptr;  // what the work captured goes now, on this thread
    {
      std::lock_guard lock(mutex);
      finished = true;
    }
    done.notify_all();
    Registry().Ended();
  }

  struct tRegistry {
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    void Started() {
      std::lock_guard lock(mutex);
      ++running;
    }
    void Ended() {
      {
        std::lock_guard lock(mutex);
        --running;
      }
      changed.notify_all();
    }
  };
  static tRegistry& Registry() {
    static tRegistry registry;
    return registry;
  }
};

namespace {

#ifdef _WIN32
// What the start routine receives: the work's state and a reference to the module holding
// this code.
struct tThreadStart {
  std::shared_ptr<tWorkerThread::tState> state;
  HMODULE self = nullptr;
};

// The thread holds the module loaded while it runs and gives it back as it exits, so a
// library freed by its host meanwhile is unloaded only after this thread is gone. The
// reference is taken before the thread is created: a host that frees the library as soon as
// the call that started the thread returns (PluginDone stopping a search) would otherwise
// unload the code before the thread's first instruction.
DWORD WINAPI ThreadStart(void* parameter) {
  auto* start = static_cast<tThreadStart*>(parameter);
  HMODULE self = start->self;
  start->state->Run();
  delete start;
  if (self) FreeLibraryAndExitThread(self, 0);
  return 0;
}

HMODULE HoldOwnModule() {
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&ThreadStart), &self);
  return self;
}
#endif

}  // namespace

tWorkerThread::tWorkerThread(std::function<void()> work) : state_(std::make_shared<tState>()) {
  state_->work = std::move(work);
  tState::Registry().Started();
#ifdef _WIN32
  auto start = std::make_unique<tThreadStart>(tThreadStart{state_, HoldOwnModule()});
  HANDLE thread = CreateThread(nullptr, 0, ThreadStart, start.get(), 0, nullptr);
  if (!thread) {
    if (start->self) FreeLibrary(start->self);
    tState::Registry().Ended();
    throw std::runtime_error("Cannot start a worker thread");
  }
  (void)start.release();  // the thread owns it now
  CloseHandle(thread);
#else
  try {
    std::thread([state = state_] { state->Run(); }).detach();
  } catch (...) {
    tState::Registry().Ended();
    throw;
  }
#endif
}

tWorkerThread::~tWorkerThread() = default;

bool tWorkerThread::Finished() const {
  std::lock_guard lock(state_->mutex);
  return state_->finished;
}

bool tWorkerThread::Wait(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(state_->mutex);
  return state_->done.wait_for(lock, timeout, [this] { return state_->finished; });
}

int tWorkerThread::Running() {
  auto& registry = tState::Registry();
  std::lock_guard lock(registry.mutex);
  return registry.running;
}

bool tWorkerThread::WaitForAll(std::chrono::milliseconds timeout) {
  auto& registry = tState::Registry();
  std::unique_lock lock(registry.mutex);
  return registry.changed.wait_for(lock, timeout, [&] { return registry.running == 0; });
}

}  // namespace vindra
