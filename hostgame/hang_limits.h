#pragma once

// How long the stand-in game, its scenarios and the tests under Wine wait before they call
// something a hang. Each is about five times the slowest healthy run seen with the whole Wine
// tier eight at a time beside eight busy loops: only a hang misses it, and a hang fails within
// minutes, so that even two of them leave a whole test run its time.

#include <chrono>

namespace HostGame {

// One thing that must happen. The longest healthy wait is a camera animation's 12 seconds.
inline constexpr std::chrono::seconds kHangLimit{60};

// The game's Lua thread playing until the overlay's clicks have made all of a command
// scenario's commands, at most 22 s when healthy.
inline constexpr std::chrono::seconds kCommandsLimit{120};

// How long the test run lets a whole scenario go on. A scenario's own limits come first, so
// that its own message tells what hung; a scenario that hangs anywhere else is ended here.
// Healthy scenarios take at most 22 s.
inline constexpr std::chrono::seconds kScenarioTimeLimit = kHangLimit * 2;
inline constexpr std::chrono::seconds kCommandScenarioTimeLimit = kCommandsLimit + kHangLimit;

}  // namespace HostGame
