#pragma once

#include "hostgame/scenarios/startup_scenarios.h"

#include <filesystem>
#include <string>

namespace HostGame {

const std::vector<Scenario>& logicScenarios();

// One game that names `file` as its Output log file and writes numbered game messages
// "<game> <n>" there; the process's exit code is 0 when every message was handed over.
int runOutputLogChild(const std::filesystem::path& dll, const std::filesystem::path& file,
                      const std::wstring& game);

}  // namespace HostGame
