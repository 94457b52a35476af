#pragma once

// The end of the process as the detours see it. ExitProcess first ends every other thread,
// wherever it is, and then the loader unloads the modules in the reverse order of their start:
// those started after this library (the game's later modules, other plug-ins) before it, the
// game's runtime after it. Each unload may still call the detours: a later module closing its
// files through the game's fclose, Wine's msvcr80 closing the streams left open. A lock a killed
// thread held stays held for good, so from the loader's shutdown on no detour waits for one
// (LockUnlessEnding). After this library's own unload its static objects are gone, so each
// detour either uses only state that is never destroyed (the replay capture, the debug module's
// controller, the state lock, plain values) or checks processEnding() first and then goes
// straight to the game's own function.

#include "rudiveruv/rudiveruv_state.h"

#include <mutex>

namespace Zo::KV9RudiVeruv {

// Whether the system's loader has begun to shut the process down.
bool loaderShutdownBegun();

// The process has begun to end: the loader's shutdown has begun, or beginProcessEnd ran (tests
// set g_processEnding to stand for the end).
inline bool processEnding() { return g_processEnding || loaderShutdownBegun(); }

// The lock of a detour, a debug function or a watcher: taken as usual while the process goes
// on, tried once after it began to end. Without it the caller leaves its own state alone and
// goes straight to the game's function, or answers as if there were no plug-in.
template <typename Mutex>
class LockUnlessEnding {
public:
    explicit LockUnlessEnding(Mutex& mutex) : m_lock(mutex, std::defer_lock) {
        if (processEnding()) {
            m_lock.try_lock();
        } else {
            m_lock.lock();
        }
    }
    bool held() const { return m_lock.owns_lock(); }

private:
    std::unique_lock<Mutex> m_lock;
};

// The exit handler that the plug-in's start registers. It runs before the destructor of every
// object built before the start, and after it a detour or a waking Lua-state watcher touches
// none of them.
void beginProcessEnd();

// beginProcessEnd's work on the lock it passes, the state lock (a test passes its own). The
// handler runs in this library's unload, when ExitProcess has already ended every other thread
// wherever it was: a watcher that held the state lock then holds it for good, and waiting for it
// would only hold up the game's exit. So it is tried once: when free, taken and let go at once,
// so that the destructors after it see all that the other threads did under it. Whatever a
// killed holder was doing, nothing carries it on: every detour and watcher checks
// processEnding() first from here on, and none waits for the lock any more (LockUnlessEnding).
template <typename Lockable>
void beginProcessEndWith(Lockable& stateLock) {
    g_processEnding = true;
    if (stateLock.try_lock()) stateLock.unlock();
}

}  // namespace Zo::KV9RudiVeruv
