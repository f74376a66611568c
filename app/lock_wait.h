// The window's way of taking the folder lock: on a thread of its own, while
// the window goes on taking events, so that a long run of another copy of
// the program in the same folder never freezes it.
#ifndef DORVANE_APP_LOCK_WAIT_H_
#define DORVANE_APP_LOCK_WAIT_H_

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "commands/compute_command.h"
#include "vcl/vcl.h"

// Takes the lock (dorvane::LockTaker) on a thread that holds it until the
// returned lock is destroyed, and releases it there (Windows gives a mutex
// to the thread that waited for it). Meanwhile the calling thread handles
// the window's events; onWait is called on it, once, when another run holds
// the lock. Gives up and returns null as soon as form is no longer shown;
// the thread then ends by itself once the lock is free, releasing it at
// once.
std::unique_ptr<dorvane::HeldLock> TakeLockWhileHandlingEvents(
    TForm* form, const std::function<void()>& onWait,
    std::span<const std::string> otherFolders);

#endif  // DORVANE_APP_LOCK_WAIT_H_
