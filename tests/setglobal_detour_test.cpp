#include "bridge/setglobal_detour.h"

#include "bridge/bridge_state.h"
#include "bridge/lua_registration.h"
#include "bridge/shared_data.h"
#include "hostgame/game/lua_runtime.h"
#include "tests/folder_state_guard.h"
#include "tests/stand_in_lua_api.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using namespace Tovek::KV9Lua;

namespace {

// Where the entry has the detour say its failures: the Output log.
std::vector<std::string> g_reportedLines;
void recordReportedLine(std::string_view line) { g_reportedLines.emplace_back(line); }

std::function<void()> g_entryFailure;
void failingLuaStateEntry(LuaState*) { g_entryFailure(); }

// A finished start-up on the stand-in game whose one plug-in entry fails as the case says.
class SetglobalDetour : public ::testing::Test {
protected:
    void SetUp() override {
        g_kv9Lua = standInLuaApi();
        g_setglobalCallbacks = std::make_unique<SetglobalCallbacks>(makeSetglobalCallbacks());
        g_pluginLuaStateEntries = {failingLuaStateEntry};
        g_sharedDataContext = std::make_unique<SharedDataContext>(
            SharedDataContext{g_kv9Lua, std::make_unique<SharedDataStore>()});
        g_setglobalDetourContext.reportLateFailure = recordReportedLine;
        g_reportedLines.clear();
        g_setglobalDetourContext.startupOutcome = InitState::done;
    }

    BridgeStateGuard m_bridgeState;
};

// An exception must not unwind into the game's Lua: the detour reports it, naming the global,
// and returns as if the callback had finished. The callbacks run after the export has returned,
// so the report goes where the entry said, never to the host's log routine.
TEST_F(SetglobalDetour, AFailingCallbackIsReportedWhereTheEntrySaidAndTheGameCarriesOn) {
    struct Case {
        const char* what;
        std::function<void()> failure;
        std::string line;
    };
    const Case cases[] = {
        {"an exception with a text", [] { throw std::runtime_error("entry failed"); },
         "Failed to handle the Lua global GetFrame: entry failed"},
        {"an allocation", [] { throw std::bad_alloc(); },
         "Failed to handle the Lua global GetFrame: std::bad_alloc"},
        {"something that is no exception", [] { throw 7; },
         "Failed to handle the Lua global GetFrame: Unknown exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_entryFailure = c.failure;
        g_reportedLines.clear();
        auto state = HostLua::newState();
        auto* L = reinterpret_cast<LuaState*>(state.get());
        lua_pushnumber(state.get(), 1);  // what the game's own code has on the stack
        lua_pushnumber(state.get(), 2);  // the value being assigned
        EXPECT_NO_THROW(setglobalDetour(L, "GetFrame"));
        EXPECT_EQ(g_reportedLines, std::vector<std::string>{c.line});
        EXPECT_EQ(lua_gettop(state.get()), 1);
        EXPECT_EQ(state->globals["GetFrame"].tag, HostLua::kNumber);
    }
}

}  // namespace
