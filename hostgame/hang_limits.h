#pragma once

// How long the stand-in game, its scenarios and the tests under Wine wait before they call
// something a hang. One set for both kinds of host: where Wine runs under qemu-i386 a scenario
// takes five to ten times as long as where it runs natively, so each limit is about five times
// the slowest healthy run seen there (the whole Wine tier at once on a loaded machine), and none
// is above five minutes: only a hang misses it, and even two hangs leave a whole test run its
// time.

#include <chrono>

namespace HostGame {

// One thing that must happen. The longest healthy wait is a camera animation's 12 seconds.
inline constexpr std::chrono::seconds kHangLimit{60};

// The game's Lua thread playing until the overlay's clicks have made all of a command
// scenario's commands: about one click a command, two frames a click, which take about a second
// emulated on a loaded machine (a minute for the scenario of 60 commands), far less natively.
inline constexpr std::chrono::seconds kCommandsLimit{240};

// How long the test run lets a whole scenario go on. A scenario's own limits come first, so
// that its own message tells what hung; a scenario that hangs anywhere else is ended here.
// Healthy scenarios take at most 22 s natively and 80 to 120 s emulated on a loaded machine.
inline constexpr std::chrono::seconds kScenarioTimeLimit{300};
static_assert(kCommandsLimit + std::chrono::seconds{30} < kScenarioTimeLimit,
              "a command scenario's own limit ends it first");

}  // namespace HostGame
