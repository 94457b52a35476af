/*
 * Scenarios in which the plug-in's start-up must fail: a base-library entry renamed in place,
 * hooks refused, defines that are not valid, or a cache given inline that cannot be saved. Each
 * one checks that tovek_plugin_init returned false and that the log stops with the right line. The
 * failures that come after the detour is live also start a game script thread while the start-up
 * runs. They check that this thread is released and that the game's own setglobal assigned its
 * global with no library registered. startupFailureScenarios lists the scenarios by the same names
 * they give their plug-in folders.
 */
#include "hostgame/scenarios/startup_failure_scenarios.h"

#include "hostgame/game/game_scripts.h"
#include "hostgame/game/game_symbols.h"
#include "hostgame/loader/plugin_cache.h"
#include "hostgame/loader/plugin_loader.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <vector>

namespace HostGame {

namespace {

using namespace std::chrono_literals;

// The log up to the detour.
std::vector<std::string> logUpToTheDetour() {
    // The first six lines run up to "Hooking functions", where a failed detour adds "Failed to
    // hook".
    std::vector<std::string> log(kStartupLog.begin(), kStartupLog.begin() + 6);
    return log;
}

// The start-up cannot detour lua_setglobal: it stops right there.
int detourFails(ScenarioChecks& checks, const char* scenario, const PluginRunOptions& options) {
    const auto run = runPlugin(freshPluginCopy(scenario), kMinimalCustomData, options);
    // "loaded" separates a call that returned false from a DLL that could not be loaded at all.
    checks.check(run.loaded && !run.result, "tovek_plugin_init returned false");
    std::vector<std::string> expected = logUpToTheDetour();
    expected.push_back("Failed to hook");
    checks.checkLog(run.log, expected);
    return checks.exitCode();
}

int setglobalNotFound(ScenarioChecks& checks) {
    for (GameLuaReg& record : g_baseLibArray) {
        // The rename keeps the name's length but changes it, so a search by the name "setglobal"
        // finds nothing. It alters the game's array for the rest of this process.
        if (std::strcmp(record.name, "setglobal") == 0) record.name = "setglobax";
    }
    return detourFails(checks, "setglobal_not_found", {});
}

// A game whose base library has no "dofile" gives the locator no lua_gettop, which the
// detour and the registration call: the start-up stops at the locator, before the game is
// patched or detoured, and a script's "GetFrame" is the game's own assignment alone.
int dofileNotFound(ScenarioChecks& checks) {
    for (GameLuaReg& record : g_baseLibArray) {
        if (std::strcmp(record.name, "dofile") == 0) record.name = "dofilx";
    }
    const auto run = runPlugin(freshPluginCopy("dofile_not_found"), kMinimalCustomData);
    checks.check(run.loaded && !run.result, "tovek_plugin_init returned false");
    // The first three lines run up to "Completing initialization", after which the locator gives
    // up.
    std::vector<std::string> expected(kStartupLog.begin(), kStartupLog.begin() + 3);
    expected.push_back("Cannot locate lua_gettop: the game's Lua base library has no \"dofile\"");
    checks.checkLog(run.log, expected);
    auto state = newGameState();
    // With no detour in place, this assignment goes straight through the game's own setglobal.
    assignGlobalFunction(state.get(), "GetFrame", host_base_noop);
    checks.check(hasGlobal(state.get(), "GetFrame", HostLua::kFunction),
                 "the game's own setglobal assigned \"GetFrame\"");
    checks.check(!hasGlobal(state.get(), "_tovek_lua_plugin_checker", HostLua::kFunction),
                 "no library was registered");
    return checks.exitCode();
}

int hookRefused(ScenarioChecks& checks) {
    PluginRunOptions options;
    options.refuseHooks = true;
    return detourFails(checks, "hook_refused", options);
}

// A late step fails while a game thread waits in the live detour: the thread is let go, its
// global assigned, and nothing registered.
int failsAfterTheDetour(ScenarioChecks& checks, const char* scenario, const std::string& customData,
                        const std::string& failure) {
    auto state = newGameState();
    lua_State* L = state.get();
    std::future<void> script;
    PluginRunOptions options;
    // The callback runs inside runPlugin while these locals are alive, so capturing by reference
    // is fine. "Loading plugins" comes after "Hooking functions", so by then the detour is in
    // place.
    options.onLog = [&](const std::string& line) {
        if (line != "Loading plugins") return;
        script = std::async(std::launch::async,
                            [L] { assignGlobalFunction(L, "GetFrame", host_base_noop); });
        // A timeout after 200 ms means the script's setglobal is still held by the detour rather
        // than finished.
        checks.check(script.wait_for(200ms) == std::future_status::timeout,
                     "the script's setglobal waits for the start-up");
    };
    const auto run = runPlugin(freshPluginCopy(scenario), customData.c_str(), options);
    checks.check(run.loaded && !run.result, "tovek_plugin_init returned false");
    checks.check(!run.log.empty() && run.log.back() == failure,
                 "the last log line is \"" + failure + "\"");
    // valid() is false when "Loading plugins" was never logged, so this check also fails when the
    // start-up stopped before the detour.
    checks.check(script.valid() && script.wait_for(kHangLimit) == std::future_status::ready,
                 "the waiting script's setglobal returned after the failure");
    checks.check(hasGlobal(L, "GetFrame", HostLua::kFunction),
                 "the game's own setglobal assigned the global");
    checks.check(!hasGlobal(L, "_tovek_lua_plugin_checker", HostLua::kFunction),
                 "no library was registered");
    return checks.exitCode();
}

int definesNotValid(ScenarioChecks& checks) {
    // "b" is true, a boolean, which the defines rule named in the expected line does not allow.
    return failsAfterTheDetour(
        checks, "defines_not_valid",
        R"({"cache": null, "luaPluginData": [{"name": "KV9RudiVeruvPlugin"}], "defines": {"a": 1, "b": true}})",
        "invalid json: defines' values must be number or string");
}

// A cache handed inline loads, but the save has nowhere to write it.
int inlineCacheValue(ScenarioChecks& checks) {
    const auto first = freshPluginCopy("inline_cache_value");
    // A first process writes a real cache file, so the inline value below holds data that loads,
    // and the start-up only fails later, at the save.
    checks.check(runStartupInNewProcess(first) == 0, "a first process wrote a cache file");
    const nlohmann::json config = {
        {"cache", {{"value", readCacheFileJson(cacheFileOf(first))}}},
        {"luaPluginData", {{{"name", "KV9RudiVeruvPlugin"}}}}};
    return failsAfterTheDetour(
        checks, "inline_cache_value", config.dump(),
        "serialization of PointersCache with no path provided is not implemented yet");
}

}  // namespace

const std::vector<Scenario>& startupFailureScenarios() {
    // The list is built once, on the first call, and the same vector is returned on every later
    // call.
    static const std::vector<Scenario> scenarios = {
        {"setglobal_not_found", setglobalNotFound},
        {"dofile_not_found", dofileNotFound},
        {"hook_refused", hookRefused},
        {"defines_not_valid", definesNotValid},
        {"inline_cache_value", inlineCacheValue},
    };
    return scenarios;
}

}  // namespace HostGame
