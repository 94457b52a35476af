#include "hostgame/hang_limits.h"
#include "hostgame/loader/thread_census.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>

using HostGame::kHangLimit;
using HostGame::waitForSettledThreads;

namespace {

// A thread that never starts holds the wait to its deadline; this one is short.
constexpr std::chrono::milliseconds kNeverLimit{200};

DWORD WINAPI waitForRelease(void* release) {
    WaitForSingleObject(static_cast<HANDLE>(release), INFINITE);
    return 0;
}

// A thread of the test's own, released and joined when the object goes.
class BlockedThread {
public:
    explicit BlockedThread(DWORD creationFlags)
        : m_release(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          m_thread(CreateThread(nullptr, 0, waitForRelease, m_release, creationFlags, nullptr)) {}
    ~BlockedThread() {
        SetEvent(m_release);
        ResumeThread(m_thread);
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        CloseHandle(m_release);
    }
    BlockedThread(const BlockedThread&) = delete;
    BlockedThread& operator=(const BlockedThread&) = delete;

    HANDLE handle() const { return m_thread; }

private:
    HANDLE m_release;
    HANDLE m_thread;
};

// A thread that waits in its own code is settled; one that has not started yet is not, until it
// starts.
TEST(ThreadCensus, AThreadIsSettledOnceItRunsItsOwnCode) {
    const BlockedThread running(0);
    EXPECT_TRUE(waitForSettledThreads(kHangLimit));

    const BlockedThread notStarted(CREATE_SUSPENDED);
    EXPECT_FALSE(waitForSettledThreads(kNeverLimit));
    ResumeThread(notStarted.handle());
    EXPECT_TRUE(waitForSettledThreads(kHangLimit));
}

}  // namespace
