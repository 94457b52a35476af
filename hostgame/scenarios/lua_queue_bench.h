#pragma once

namespace HostGame {

// The overlay's Lua command queue on the stand-in game's Lua: the game's one read that runs the
// commands clicked while it read none, and the drop of them as their state ends, for 16,000
// clicks beside the most that wait for one state. Prints `name: value` lines.
int runLuaQueueBench(int rounds);

}  // namespace HostGame
