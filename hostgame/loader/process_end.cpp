#include "hostgame/loader/process_end.h"

#include "hostgame/loader/thread_census.h"

#include <windows.h>

#include <chrono>
#include <cstdio>

namespace HostGame {

namespace {

// Only a thread that hangs in its start or its end holds the end this long.
constexpr std::chrono::seconds kSettleLimit{60};

}  // namespace

int endProcess(int exitCode) {
    std::fflush(nullptr);
    waitForSettledThreads(kSettleLimit);
    TerminateProcess(GetCurrentProcess(), exitCode);
    return exitCode;
}

}  // namespace HostGame
