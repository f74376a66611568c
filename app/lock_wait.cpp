#include "app/lock_wait.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/folder_lock.h"

namespace {

// What the window's thread and the lock's thread share.
struct LockState {
  std::mutex mutex;
  std::condition_variable released;
  bool waiting = false;  // another run holds the lock
  bool ended = false;    // the lock is taken, or could not be
  std::exception_ptr error;
  bool release = false;  // the lock is no longer wanted
};

// The lock's thread: takes the lock, tells the window's thread, holds it
// until it is no longer wanted, and releases it.
void HoldLock(const std::shared_ptr<LockState>& state,
              const std::vector<std::string>& folders) {
  std::optional<dorvane::FolderLock> lock;
  try {
    lock.emplace(
        [&state] {
          const std::lock_guard<std::mutex> guard(state->mutex);
          state->waiting = true;
          if (!state->release) Application->Wake();
        },
        folders);
  } catch (...) {
    const std::lock_guard<std::mutex> guard(state->mutex);
    state->error = std::current_exception();
  }
  std::unique_lock<std::mutex> guard(state->mutex);
  state->ended = true;
  // A window that gave up waiting may be gone: it is not woken.
  if (!state->release) Application->Wake();
  state->released.wait(guard, [&state] { return state->release; });
  guard.unlock();
  lock.reset();
}

class ThreadHeldLock final : public dorvane::HeldLock {
 public:
  ThreadHeldLock(std::shared_ptr<LockState> state, std::thread thread)
      : state_(std::move(state)), thread_(std::move(thread)) {}
  ~ThreadHeldLock() override {
    {
      const std::lock_guard<std::mutex> guard(state_->mutex);
      state_->release = true;
    }
    state_->released.notify_all();
    thread_.join();
  }
  ThreadHeldLock(const ThreadHeldLock&) = delete;
  ThreadHeldLock& operator=(const ThreadHeldLock&) = delete;

 private:
  std::shared_ptr<LockState> state_;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<dorvane::HeldLock> TakeLockWhileHandlingEvents(
    TForm* form, const std::function<void()>& onWait,
    std::span<const std::string> otherFolders) {
  auto state = std::make_shared<LockState>();
  std::thread thread(
      HoldLock, state,
      std::vector<std::string>(otherFolders.begin(), otherFolders.end()));
  const auto giveUp = [&state] {
    {
      const std::lock_guard<std::mutex> guard(state->mutex);
      state->release = true;
    }
    state->released.notify_all();
  };
  bool told = false;
  std::unique_lock<std::mutex> guard(state->mutex);
  try {
    while (!state->ended) {
      if (state->waiting && !told) {
        told = true;
        guard.unlock();
        onWait();
        guard.lock();
        continue;
      }
      const bool waiting = state->waiting;
      guard.unlock();
      if (waiting && !form->Visible()) {
        giveUp();
        // Still waiting for the other run: the thread ends by itself.
        thread.detach();
        return nullptr;
      }
      Application->HandleMessage();
      guard.lock();
    }
  } catch (...) {
    // The window failed while it waited: the lock is not wanted, and the
    // thread may still be waiting for it.
    if (guard.owns_lock()) guard.unlock();
    giveUp();
    thread.detach();
    throw;
  }
  const std::exception_ptr error = state->error;
  guard.unlock();
  if (error) {
    giveUp();
    thread.join();
    std::rethrow_exception(error);
  }
  return std::make_unique<ThreadHeldLock>(std::move(state), std::move(thread));
}
