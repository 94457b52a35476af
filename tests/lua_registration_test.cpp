#include "bridge/lua_registration.h"

#include "bridge/bridge_state.h"
#include "bridge/shared_data.h"
#include "hostgame/game/lua_runtime.h"
#include "tests/folder_state_guard.h"
#include "tests/stand_in_lua_api.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Tovek::KV9Lua;

namespace {

// Names of the working entries in call order; entries that throw add nothing.
std::vector<std::string> g_entryCalls;

// Only the registered global's tag is checked, so its body does nothing.
int noop(LuaState*) { return 0; }

// Plug-ins' per-state entries: two that work and register a function of their own, and three
// that fail in each way an entry can.
void firstEntry(LuaState* L) {
    g_entryCalls.push_back("first");
    registerLuaFunction(L, "FirstPluginFunction", noop);
}
void lastEntry(LuaState* L) {
    g_entryCalls.push_back("last");
    registerLuaFunction(L, "LastPluginFunction", noop);
}
// Three ways to fail: a std::exception with its own text, an allocation failure, and an int that
// is no std::exception.
void failsWithText(LuaState*) { throw std::runtime_error("the entry failed"); }
void failsToAllocate(LuaState*) { throw std::bad_alloc(); }
void failsWithNoException(LuaState*) { throw 7; }

// What registering the library in L threw, as the failure's text.
std::string failureOfRegistering(LuaState* L) {
    // catch (...) turns a non-std throw into a fixed text; "nothing" means registration threw
    // nothing.
    try {
        registerPluginLuaFunctions(L);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "something that is no exception";
    }
    return "nothing";
}

class LuaRegistration : public ::testing::Test {
protected:
    void SetUp() override {
        g_kv9Lua = standInLuaApi();
        // A new store for each test, so values from earlier tests cannot reach this one.
        g_sharedDataContext = std::make_unique<SharedDataContext>(
            SharedDataContext{g_kv9Lua, std::make_unique<SharedDataStore>()});
        // One number and one text define, checked as globals of matching tag and value.
        g_defines = {{"kNumberDefine", 25000.0}, {"kTextDefine", std::string("text")}};
    }

    BridgeStateGuard m_bridgeState;
};

// The state is marked before the entries run, so it would never get a second try: an entry that
// fails must still leave it the other entries, every function and the defines.
TEST_F(LuaRegistration, AFailingPluginEntryLeavesTheStateEverythingElse) {
    const struct {
        const char* what;
        std::vector<void (*)(LuaState*)> entries;
        const char* failure;
    } cases[] = {
        {"a text", {firstEntry, failsWithText, lastEntry}, "the entry failed"},
        {"an allocation", {firstEntry, failsToAllocate, lastEntry}, "std::bad_alloc"},
        {"no exception", {firstEntry, failsWithNoException, lastEntry},
         "something that is no exception"},
        {"two failures", {failsWithText, firstEntry, failsToAllocate, lastEntry},
         "the entry failed; std::bad_alloc"},
    };
    const char* const functions[] = {
        "_tovek_lua_plugin_checker", "FirstPluginFunction",  "LastPluginFunction",
        "HexToInt32",                "HexToUInt32",          "HexToInt64",
        "GetSharedData",             "SetSharedData",        "GetPlayerNameByObjId",
        "SetWorldBuilderThisPlayer", "GetGameObjectAddressByObjId", "ReadAllObjIds",
        "UseObjId",
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_pluginLuaStateEntries = c.entries;
        g_entryCalls.clear();
        // A leftover value is put in the store before each state; registration must leave the
        // store empty.
        g_sharedDataContext->store->values["left from the last state"] = 1.0;
        const auto state = HostLua::newState();

        // For the fourth case both failures are reported: "the entry failed; std::bad_alloc".
        EXPECT_EQ(failureOfRegistering(reinterpret_cast<LuaState*>(state.get())), c.failure);

        // Entries placed after a failing one still run.
        EXPECT_EQ(g_entryCalls, (std::vector<std::string>{"first", "last"}));
        for (const char* function : functions) {
            EXPECT_EQ(state->globals[function].tag, HostLua::kFunction) << function;
        }
        const HostLua::Value number = state->globals["kNumberDefine"];
        EXPECT_TRUE(number.tag == HostLua::kNumber && number.number == 25000.0);
        const HostLua::Value text = state->globals["kTextDefine"];
        EXPECT_TRUE(text.tag == HostLua::kString && text.string->text == "text");
        EXPECT_TRUE(g_sharedDataContext->store->values.empty());
        // No value pushed during registration or by a failing entry is left on the stack.
        EXPECT_EQ(lua_gettop(state.get()), 0);
    }
}

}  // namespace
