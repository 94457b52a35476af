/*
 * Installs the plug-in's Lua functions in a game Lua state. Each function goes in as a global
 * through setGlobalFunction, which wraps it in its edge with a failure mode. A checker global that
 * already holds the marker's edge shows the state was done before, so a repeated call for that
 * state does nothing. getGlobalCFunction reads the top stack slot straight from the Lua 4.0 layout
 * to get the native function behind a global. registerPluginLuaFunctions sets its checker first
 * and throws the entries' failures last.
 */
#include "bridge/lua_registration.h"

#include "bridge/animation_object.h"
#include "bridge/bridge_state.h"
#include "bridge/game_memory.h"
#include "bridge/game_objects.h"
#include "bridge/hex_lua_functions.h"
#include "bridge/lua40_layout.h"
#include "bridge/lua_function_edge.h"
#include "bridge/shared_data.h"

#include <cstdint>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

namespace Tovek::KV9Lua {

namespace {

void setGlobalFunction(LuaState* L, const char* name, lua_CFunction function,
                       LuaFailureResult failure) {
    g_kv9Lua.pushcclosure(L, luaFunctionEdge(function, failure), 0);
    g_kv9Lua.setglobal(L, name);
}

// What a checker holds once set: the marker's edge, the very value its Lua function's global
// holds.
lua_CFunction checkerValue(lua_CFunction marker) {
    return luaFunctionEdge(marker, LuaFailureResult::nilAndMessage);
}

bool alreadyRegistered(LuaState* L, const char* checker, lua_CFunction marker) {
    const int top = g_kv9Lua.gettop(L);
    const lua_CFunction current = getGlobalCFunction(L, checker);
    // getGlobalCFunction leaves the global's value pushed; restoring the top takes it off again.
    g_kv9Lua.settop(L, top);
    // getGlobalCFunction gives the edge, not the native function, hence the comparison with the
    // marker's edge rather than with the marker itself.
    return current == checkerValue(marker);
}

void markRegistered(LuaState* L, const char* checker, lua_CFunction marker) {
    registerLuaFunction(L, checker, marker);
}

std::string failureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown exception";
    }
}

// Every plug-in's entry runs, whichever of them fails: the state is already marked, so it
// would get no second chance at the others. What failed, in calling order.
std::vector<std::exception_ptr> runPluginEntries(LuaState* L) {
    std::vector<std::exception_ptr> failures;
    for (const auto entry : g_pluginLuaStateEntries) {
        try {
            entry(L);
        } catch (...) {
            failures.push_back(std::current_exception());
        }
    }
    return failures;
}

// The entries' failures leave once the state has the whole library: one as it was thrown,
// several as one error that names each.
void rethrowEntryFailures(const std::vector<std::exception_ptr>& failures) {
    if (failures.empty()) return;
    if (failures.size() == 1) std::rethrow_exception(failures.front());
    std::string text;
    for (const std::exception_ptr& failure : failures) {
        if (!text.empty()) text += "; ";
        text += failureText(failure);
    }
    throw std::runtime_error(text);
}

}  // namespace

std::vector<void (*)(LuaState*)> g_pluginLuaStateEntries;

void registerLuaFunction(LuaState* L, const char* name, lua_CFunction function) {
    setGlobalFunction(L, name, function, LuaFailureResult::nilAndMessage);
}

lua_CFunction getGlobalCFunction(LuaState* L, const char* name) {
    g_kv9Lua.getglobal(L, name);
    const auto state = reinterpret_cast<uintptr_t>(L);
    const auto top = readAt<uintptr_t>(state + kLuaStateTopOffset);
    const auto base = readAt<uintptr_t>(state + kLuaStateBaseOffset);
    // For example, a top two slot sizes above base gives a count of 2, and the slot at base plus
    // one slot size holds the value getglobal just pushed.
    const auto count = static_cast<intptr_t>(top - base) / static_cast<intptr_t>(kLuaSlotSize);
    if (count <= 0) return nullptr;
    const uintptr_t slot = base + (count - 1) * kLuaSlotSize;
    if (readAt<int32_t>(slot + kLuaSlotTagOffset) != kLuaFunctionTag) return nullptr;
    const auto closure = readAt<uintptr_t>(slot + kLuaSlotValueOffset);
    // A Lua function, a closure whose is-C field is not 1, an empty stack and a value that is not
    // a function all give null.
    if (closure == 0 || readAt<int16_t>(closure + kLuaClosureIsCOffset) != 1) return nullptr;
    return readAt<lua_CFunction>(closure + kLuaClosureFunctionOffset);
}

void registerPluginLuaFunctions(LuaState* L) {
    // The mark is set before anything that can throw. A failing entry or step still leaves the
    // state counted as done, so a later "GetFrame" assignment does not run the entries a second
    // time.
    if (alreadyRegistered(L, "_tovek_lua_plugin_checker", SetWorldBuilderThisPlayer)) return;
    markRegistered(L, "_tovek_lua_plugin_checker", SetWorldBuilderThisPlayer);

    const std::vector<std::exception_ptr> entryFailures = runPluginEntries(L);
    for (const HexLuaFunction& hex : hexLuaFunctions) {
        setGlobalFunction(L, hex.name, hex.function, LuaFailureResult::notANumber);
    }
    // The shared data store is emptied each time a state is registered for the first time, before
    // GetSharedData and SetSharedData are installed in it.
    g_sharedDataContext->store->clear();

    const struct {
        const char* name;
        lua_CFunction function;
    } library[] = {
        {"GetSharedData", GetSharedData},
        {"SetSharedData", SetSharedData},
        {"GetPlayerNameByObjId", GetPlayerNameByObjId},
        {"SetWorldBuilderThisPlayer", SetWorldBuilderThisPlayer},
        {"GetGameObjectAddressByObjId", GetGameObjectAddressByObjId},
        {"ReadAllObjIds", ReadAllObjIds},
        {"UseObjId", UseObjId},
    };
    for (const auto& row : library) registerLuaFunction(L, row.name, row.function);

    for (const LuaDefine& define : g_defines) {
        if (const double* number = std::get_if<double>(&define.value)) {
            g_kv9Lua.pushnumber(L, *number);
        } else {
            g_kv9Lua.pushstring(L, std::get<std::string>(define.value).c_str());
        }
        g_kv9Lua.setglobal(L, define.name.c_str());
    }
    // For example, two entries failing with "a" and "b" give one std::runtime_error "a; b". A
    // single failure is rethrown as it was, and a failure that is not a std::exception reads
    // "Unknown exception" only when combined with others.
    rethrowEntryFailures(entryFailures);
}

void registerAnimationLuaFunctions(LuaState* L) {
    const int top = g_kv9Lua.gettop(L);
    // Runs on every call, registered or not, and may be handed null. Both lookups push a value,
    // and the single settop below takes both off.
    findAnimationLuaGlobal(getGlobalCFunction(L, "CurDrawableGetCurrentTargetDistance"));
    const lua_CFunction current = getGlobalCFunction(L, "_tovek_animation_lua_functions_checker");
    g_kv9Lua.settop(L, top);
    if (current == checkerValue(AnimationLuaGetCurrentGameObjectAddress)) return;
    markRegistered(L, "_tovek_animation_lua_functions_checker",
                   AnimationLuaGetCurrentGameObjectAddress);
    registerLuaFunction(L, "AnimationLuaGetCurrentGameObjectAddress",
                        AnimationLuaGetCurrentGameObjectAddress);
    registerLuaFunction(L, "AnimationLuaGetCurrentGameObjectId", AnimationLuaGetCurrentGameObjectId);
}

}  // namespace Tovek::KV9Lua
