#include "hostgame/loader/thread_census.h"

#include <windows.h>

#include <tlhelp32.h>

#include <set>

namespace HostGame {

namespace {

// The ids of the threads between their attach and their detach. A slim lock of the system's:
// the loader calls in holding its own lock.
SRWLOCK g_settledLock = SRWLOCK_INIT;
std::set<DWORD>& settledThreads() {
    static auto* const threads = new std::set<DWORD>;  // threads end after static destructors
    return *threads;
}

void NTAPI onThreadAttachOrDetach(PVOID, DWORD reason, PVOID) {
    if (reason != DLL_THREAD_ATTACH && reason != DLL_THREAD_DETACH) return;
    AcquireSRWLockExclusive(&g_settledLock);
    if (reason == DLL_THREAD_ATTACH) {
        settledThreads().insert(GetCurrentThreadId());
    } else {
        settledThreads().erase(GetCurrentThreadId());
    }
    ReleaseSRWLockExclusive(&g_settledLock);
}

// In the program's TLS callbacks, which the loader calls in every thread it attaches or
// detaches, after the system has set the thread up and before it takes it down.
extern "C" __attribute__((section(".CRT$XLF"), used))
const PIMAGE_TLS_CALLBACK g_threadCensusCallback = onThreadAttachOrDetach;

bool allOtherThreadsSettled() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    const DWORD process = GetCurrentProcessId();
    const DWORD self = GetCurrentThreadId();
    bool settled = true;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    AcquireSRWLockShared(&g_settledLock);
    for (BOOL more = Thread32First(snapshot, &entry); more && settled;
         more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != process || entry.th32ThreadID == self) continue;
        settled = settledThreads().count(entry.th32ThreadID) != 0;
    }
    ReleaseSRWLockShared(&g_settledLock);
    CloseHandle(snapshot);
    return settled;
}

}  // namespace

bool waitForSettledThreads(std::chrono::milliseconds deadline) {
    const auto limit = std::chrono::steady_clock::now() + deadline;
    while (!allOtherThreadsSettled()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        Sleep(1);
    }
    return true;
}

}  // namespace HostGame
