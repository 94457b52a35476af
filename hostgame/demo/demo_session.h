#pragma once

#include "hostgame/game/game_scripts.h"

#include <memory>

namespace HostGame {

// What the game's four camera range checks load now: 25000.0 once the plug-in widened them.
void showCameraRangeChecks();

// A game script session after the plug-in's start-up: one Lua state whose scripts use the
// plug-in's library, printed call by call. The state lives on as long as the caller keeps it:
// the plug-in withdraws the time-pause permission when any state ends, also an older one.
std::unique_ptr<lua_State> runDemoScriptSession();

}  // namespace HostGame
