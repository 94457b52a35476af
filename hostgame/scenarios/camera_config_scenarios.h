#pragma once

#include "hostgame/scenarios/startup_scenarios.h"

#include <filesystem>
#include <string>
#include <vector>

namespace HostGame {

// The camera configuration file through Vellox.dll, used with the mouse: the stand-alone
// script-bridge module's file read when the plug-in has none of its own, and the plug-in's own
// file written, replaced and, when it cannot be replaced, left whole; a file the first frame
// could not read (broken, held by another program, a number given as a string) or read with
// changes kept beside it through two saves. And, through the same code linked into the
// stand-in, a file just under the size limit loaded while the game holds 1.3 GB, and two games
// saving one file at once, killed at random moments.
const std::vector<Scenario>& cameraConfigScenarios();

// One game of that: loads the configuration of the module in `folder`, then adds a profile and
// saves, five times, noting each save that succeeded in `<game>.journal`.
int runConfigSaverChild(const std::filesystem::path& folder, const std::wstring& game);

}  // namespace HostGame
