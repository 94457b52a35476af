#include "hostgame/loader/process_end.h"

#include "hostgame/hang_limits.h"
#include "hostgame/loader/thread_census.h"

#include <windows.h>

#include <cstdio>

namespace HostGame {

int endProcess(int exitCode) {
    std::fflush(nullptr);
    // Only a thread that hangs in its start or its end holds the end this long.
    waitForSettledThreads(kHangLimit);
    TerminateProcess(GetCurrentProcess(), exitCode);
    return exitCode;
}

}  // namespace HostGame
