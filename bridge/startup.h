#pragma once

// The script bridge's start-up, run once from the library's entry.

#include "bridge/lua_plugin_host.h"
#include "bridge/plugin_host_api.h"
#include "bridge/whole_module_scans.h"

#include <string_view>

namespace Tovek::KV9Lua {

// What the library's entry hands the start-up: the internal Lua plug-ins it starts, the
// whole-module scans it runs on a cold cache, and where the setglobal detour says a failure it
// meets on a game thread once the export has returned (the Output log), since the host's log
// routine is there only during the export's call.
struct StartupEdges {
    InternalLuaPluginTable plugins;
    WholeModuleScans scans;
    void (*reportLateFailure)(std::string_view line) = nullptr;
};

// The script bridge's start-up sequence. Throws on the first failing step; nothing done before
// it is undone.
void runStartup(const PluginHostApi& host, const StartupEdges& edges);

}  // namespace Tovek::KV9Lua
