#pragma once

// Which of this process's threads are settled: a thread is settled from the moment it runs its
// own code (the loader has attached it) until its end begins (the loader detaches it). Wine
// signals each other thread to end it when the process ends; a thread that gets that signal
// while it starts, before Wine has set up its own state, crashes the whole process.

#include <chrono>

namespace HostGame {

// Waits until every thread of this process that the system lists, but the caller, is settled:
// none is starting or ending. False when the deadline came first.
bool waitForSettledThreads(std::chrono::milliseconds deadline);

}  // namespace HostGame
