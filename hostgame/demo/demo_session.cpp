/*
 * Drives one game Lua state through the plug-in's library after start-up and prints each call with
 * its result. runDemoScriptSession makes the state, assigns two globals and reports whether the
 * plug-in's checker global then exists. It then runs three groups of calls: object look-ups by id,
 * hexadecimal parsing with shared data and defines, and the current object of an animation script.
 * The state is returned, not destroyed, so its lifetime is the caller's.
 */
#include "hostgame/demo/demo_session.h"

#include "hostgame/game/game_animation.h"
#include "hostgame/game/game_animation_chain.h"
#include "hostgame/game/game_patch_sites.h"
#include "hostgame/game/game_scripts.h"
#include "hostgame/game/game_symbols.h"
#include "hostgame/game/game_world.h"

#include <cstdio>
#include <string>

namespace HostGame {

namespace {

void show(lua_State* L, const char* call, const char* name,
          std::initializer_list<ScriptArgument> arguments) {
    // resultOf calls the global named by `name` with the arguments; `call` is only the printed
    // label and is never parsed.
    std::printf("  %-44s -> %s\n", call, resultOf(L, name, arguments).c_str());
}

void showObjectLibrary(lua_State* L) {
    std::printf("script: the game's objects by id\n");
    for (const WorldObject& object : kWorldObjects) {
        const std::string call = "GetPlayerNameByObjId(" + std::to_string(object.id) + ")";
        show(L, call.c_str(), "GetPlayerNameByObjId", {static_cast<double>(object.id)});
    }
    show(L, "GetPlayerNameByObjId(99)", "GetPlayerNameByObjId", {99.0});
    show(L, "GetGameObjectAddressByObjId(7)", "GetGameObjectAddressByObjId", {7.0});
    // pushNewTable leaves the new table on the stack; lowering top pops it again while the table
    // pointer stays usable as an argument.
    HostLua::Table* ids = HostLua::pushNewTable(L);
    --L->top;
    show(L, "ReadAllObjIds(ids)", "ReadAllObjIds", {ids});
    std::string listed;
    // The table's array part is read after ReadAllObjIds has been given it, so it lists what the
    // call put there.
    for (const HostLua::Value& id : ids->array) listed += " " + describe(id);
    std::printf("  %-44s -> {%s }\n", "ids", listed.c_str());
    HostLua::Table* tagged = HostLua::pushNewTable(L);
    --L->top;
    // The same table is then passed where an id is expected, after UseObjId was given it with id
    // 7.
    show(L, "UseObjId(t, 7)", "UseObjId", {tagged, 7.0});
    show(L, "GetPlayerNameByObjId(t)", "GetPlayerNameByObjId", {tagged});
    show(L, "SetWorldBuilderThisPlayer(3)", "SetWorldBuilderThisPlayer", {3.0});
    // The same function is given a string instead of a number.
    show(L, "SetWorldBuilderThisPlayer(\"PlayerPointer:0\")", "SetWorldBuilderThisPlayer",
         {std::string("PlayerPointer:0")});
    // Read after every call above has returned, so the counts cover the whole object library
    // group.
    std::printf("  game lock: %u locks, %u unlocks, %u faults\n",
                static_cast<unsigned>(g_objectsLockCalls),
                static_cast<unsigned>(g_objectsUnlockCalls),
                static_cast<unsigned>(g_objectsLockFaults));
}

void showOtherFunctions(lua_State* L) {
    std::printf("script: hexadecimal parsing, shared data and the defines\n");
    show(L, "HexToInt32(\"ffffffff\")", "HexToInt32", {std::string("ffffffff")});
    show(L, "HexToUInt32(\"0x1f\")", "HexToUInt32", {std::string("0x1f")});
    show(L, "HexToInt64(\"7fffffffffffffff\")", "HexToInt64", {std::string("7fffffffffffffff")});
    show(L, "SetSharedData(\"score\", 42)", "SetSharedData", {std::string("score"), 42.0});
    show(L, "GetSharedData(\"score\")", "GetSharedData", {std::string("score")});
    // The defines are read straight from the state's globals, not through a call.
    std::printf("  %-44s -> %s, %s\n", "DEMO_NAME, DEMO_SPEED",
                describe(L->globals["DEMO_NAME"]).c_str(),
                describe(L->globals["DEMO_SPEED"]).c_str());
}

void showAnimationObject(lua_State* L, GameWorld& world) {
    std::printf("script: the object of the running animation script\n");
    AnimationContextChain chain;
    // The chain's current object is what the two animation functions below report.
    chain.setCurrentObject(world.object(11));
    // Each animation function becomes a global before it is called by name.
    for (const auto& [name, function] : kAnimationLuaFunctions) {
        assignGlobalFunction(L, name, function);
    }
    show(L, "AnimationLuaGetCurrentGameObjectId()", "AnimationLuaGetCurrentGameObjectId", {});
    show(L, "AnimationLuaGetCurrentGameObjectAddress()", "AnimationLuaGetCurrentGameObjectAddress",
         {});
}

}  // namespace

void showCameraRangeChecks() {
    std::printf("game: the camera's range checks load");
    // Each site's check returns the value it loads, printed with one decimal.
    for (const CameraRangeCheckSite& site : kCameraRangeCheckSites) std::printf(" %.1f", site.check());
    std::printf("\n");
}

std::unique_ptr<lua_State> runDemoScriptSession() {
    GameWorld world(Edition::Base);
    auto state = newGameState();
    lua_State* L = state.get();
    // The check printed next runs only after both assignments, so it tells whether the library
    // global exists at that point.
    assignGlobalFunction(L, "ObjectDescription", host_object_description);
    assignGlobalFunction(L, "GetFrame", host_base_noop);
    std::printf("script: assigned \"ObjectDescription\" and \"GetFrame\"; the library is %s\n",
                hasGlobal(L, "_tovek_lua_plugin_checker", HostLua::kFunction) ? "registered"
                                                                               : "MISSING");
    showObjectLibrary(L);
    showOtherFunctions(L);
    showAnimationObject(L, world);
    // Returning the state keeps it alive; the world built above is destroyed when this function
    // returns.
    return state;
}

}  // namespace HostGame
