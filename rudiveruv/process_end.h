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
// none of them. Waits a moment for a watcher that holds the state lock to let go of it.
void beginProcessEnd();

}  // namespace Zo::KV9RudiVeruv
