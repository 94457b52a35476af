/*
 * Runs the script bridge's one-time start-up. runStartup claims the called-once guard, stores the
 * late-failure reporter, runs the steps and records the init state as done or failed, rethrowing
 * any exception. The steps run in a fixed order, and each later step reads globals that earlier
 * ones set: config, expansion flag, pointers cache, Lua API, ThisPlayer global, range patch,
 * setglobal hook, plug-ins, shared data, defines, then the cache save.
 */
#include "bridge/startup.h"

#include "bridge/bridge_state.h"
#include "bridge/cache_file.h"
#include "bridge/defines.h"
#include "bridge/expansion_flag.h"
#include "bridge/hook_install.h"
#include "bridge/lua_plugin_entries.h"
#include "bridge/lua_plugin_host.h"
#include "bridge/lua_registration.h"
#include "bridge/range_limit_patch.h"
#include "bridge/range_limit_scan.h"
#include "bridge/setglobal_detour.h"
#include "bridge/shared_data.h"
#include "bridge/this_player_scan.h"

#include <windows.h>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace Tovek::KV9Lua {

namespace {

void hookSetglobal(const PluginHostApi& host) {
    host.log("Hooking functions");
    // The hook targets g_kv9Lua.setglobal, so this must run after KV9Lua::initialize has filled
    // g_kv9Lua.
    installHook(host.hook, g_kv9Lua.setglobal, &setglobalDetour);
}

void startPlugins(const PluginHostApi& host, const nlohmann::json& config,
                  const InternalLuaPluginTable& plugins) {
    const nlohmann::json& luaPluginData = luaPluginDataOf(config);
    host.log("Loading plugins");
    // The returned entries replace g_pluginLuaStateEntries as a whole.
    g_pluginLuaStateEntries = loadLuaPlugins(host, &g_kv9Lua, luaPluginData, plugins);
}

// Everything after the called-once guard.
void runStartupSteps(const PluginHostApi& host, const StartupEdges& edges) {
    // Checked first because the custom data is the JSON parsed below.
    if (host.customData == nullptr) throw std::runtime_error("no custom data provided");
    // The detour and the plug-ins' inits would call it.
    if (host.hook == nullptr) throw std::runtime_error("no hook routine provided");

    host.log("Initializing KV9 lua bridge");
    // A malformed document makes parse throw, which runStartup turns into the failed init state.
    const nlohmann::json config = nlohmann::json::parse(host.customData);

    g_isExpansion.store(decideExpansionFlag(config));

    host.log("Retrieving cache");
    PointersCache cache = loadPointersCache(config, host.log);

    host.log("Completing initialization");
    g_kv9Lua = KV9Lua::initialize(cache);
    // Checked before anything hooks or calls the located functions, so a cache that locates none
    // stops the start-up here.
    requireLocatedLuaFunctions(g_kv9Lua);

    g_setglobalCallbacks = std::make_unique<SetglobalCallbacks>(makeSetglobalCallbacks());

    host.log("Finding Game WB <ThisPlayer> global variable");
    g_thisPlayerGlobal = findThisPlayerGlobal(cache, edges.scans.findFirstMessagePush);

    // The stand-alone script bridge widens the range itself.
    if (GetModuleHandleW(L"Orrin.dll") == nullptr) {
        host.log("Extending range limits");
        patchRangeLimitCheckers(findRangeLimitCheckers(cache, edges.scans.scanRangeLimitChecker));
    }

    hookSetglobal(host);
    startPlugins(host, config, edges.plugins);

    g_sharedDataContext = std::make_unique<SharedDataContext>(
        SharedDataContext{g_kv9Lua, std::make_unique<SharedDataStore>()});

    readDefines(config, g_defines);
    // Saved last, so a start-up that throws at any earlier step leaves the cache file as it was.
    savePointersCache(config, cache, host.log);
}

}  // namespace

void runStartup(const PluginHostApi& host, const StartupEdges& edges) {
    // The exchange sets the guard before any step, so a second call throws even when the first one
    // failed; nothing here resets it.
    if (g_bridgeInitCalled.exchange(1) != 0) throw std::logic_error("already called");
    // Stored before the steps so the detour, installed partway through, has its reporter from its
    // first call.
    g_setglobalDetourContext.reportLateFailure = edges.reportLateFailure;
    try {
        runStartupSteps(host, edges);
    } catch (...) {
        // The failed state is recorded, then the same exception goes on to the caller, which logs
        // it.
        settleInitState(InitState::failed);
        throw;
    }
    settleInitState(InitState::done);
}

}  // namespace Tovek::KV9Lua
