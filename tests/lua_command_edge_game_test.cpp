#include "overlay/lua_command_edge.h"

#include "hostgame/game/game_dostring.h"
#include "hostgame/game/lua_runtime.h"
#include "overlay/output_log.h"
#include "overlay/lua_command_scripts.h"
#include "overlay/lua_commands.h"
#include "rudiveruv/lua_chunk_queue.h"
#include "rudiveruv/lua_state_watch.h"
#include "rudiveruv/rudiveruv_lua.h"
#include "tests/folder_state_guard.h"
#include "tests/stand_in_lua_api.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

using namespace Zo::KV9RudiVeruv;

namespace {

std::string unscrambled(std::string text) {
    for (char& byte : text) byte = static_cast<char>(static_cast<uint8_t>(byte) - 7);
    return text;
}

// The game's Lua state as the Lua-state watch remembers it, without a watcher: its checker
// global set by its own Lua code.
void rememberState(lua_State* L) {
    g_gameLuaState = reinterpret_cast<LuaState*>(L);
    g_gameLuaStateCounter = 1;
    lua_pushnumber(L, 1);
    lua_setglobal(L, checkerName(1).c_str());
}

// The plug-in's own edge: the commands reach the stand-in game's "dostring" through the chunk
// runner, which records each chunk as the game would run it.
class LuaCommandEdgeGame : public ::testing::Test {
protected:
    void SetUp() override {
        g_rudiVeruvLua = standInLuaApi();
        g_luaDostring = reinterpret_cast<Tovek::KV9Lua::lua_CFunction>(&host_base_dostring);
        g_gameLuaState = nullptr;
        g_gameLuaStateCounter = 0;
    }
    // The state of counter 1 ends with the test: nothing sent to it waits on.
    void TearDown() override { const DroppedLuaCode ended = dropQueuedLuaCode(1); }

    RudiVeruvStateGuard m_rudiVeruvState;
    OverlayStateGuard m_overlayState;
    const LuaCommandEdge m_lua = gameLuaCommandEdge();
};

TEST_F(LuaCommandEdgeGame, CommandsRunInTheGamesLuaStateAsTextFollowedByArguments) {
    std::unique_ptr<lua_State> state = HostLua::newState();
    rememberState(state.get());
    PlayerColorTable colors;
    initPlayerColorTable(colors);
    colors.colorValue = 0xF0D719;
    TeamPlayerList teams;
    initTeamPlayerNames(teams);
    bool inputEnabled = true;

    sendUnitColorCommand(m_lua, colors);
    sendUnitTeamCommand(m_lua, teams);
    sendToggleCommand(m_lua, &inputEnabled);
    // The commands wait for the game's Lua thread, here this one, between script calls.
    runQueuedLuaCode(reinterpret_cast<LuaState*>(state.get()));

    EXPECT_EQ(state->chunks,
              (std::vector<std::string>{unscrambled(kUnitColorScript) + "(15783705, 1, 0)",
                                        unscrambled(kUnitTeamScript) + "(\"\", false, 1, 0)",
                                        unscrambled(kGameInputScript) + "(false)"}));
    EXPECT_EQ(lua_gettop(state.get()), 0);
}

// The runner refuses while the game's Lua stack is in use; the toggle's flag flips all the same.
TEST_F(LuaCommandEdgeGame, NothingRunsWhileTheGamesStackIsInUse) {
    std::unique_ptr<lua_State> state = HostLua::newState();
    rememberState(state.get());
    lua_pushnumber(state.get(), 1);
    bool inputEnabled = true;
    sendToggleCommand(m_lua, &inputEnabled);
    EXPECT_FALSE(inputEnabled);
    EXPECT_TRUE(state->chunks.empty());
    EXPECT_EQ(lua_gettop(state.get()), 1);
    lua_settop(state.get(), 0);
}

std::ptrdiff_t outputLogLines(const std::string& text) {
    std::lock_guard lock(g_stateMutex);
    return std::count_if(g_outputLog.begin(), g_outputLog.end(),
                         [&text](const OutputLogEntry& entry) { return entry.text == text; });
}

// While the game runs none of them, clicks beyond the bound are dropped, and a row of them is
// said once in the Output log; once the game ran what waited, a new row is said again.
TEST_F(LuaCommandEdgeGame, ClicksBeyondTheBoundAreDroppedAndARowOfThemIsSaidOnce) {
    const std::string dropped = "Lua 命令：已有 256 条在等待游戏执行，本次点击已舍弃";
    std::unique_ptr<lua_State> state = HostLua::newState();
    rememberState(state.get());
    bool inputEnabled = true;
    for (int row = 1; row <= 2; ++row) {
        SCOPED_TRACE(row);
        state->chunks.clear();
        for (std::size_t click = 0; click < kMostQueuedLuaCodePerState + 5; ++click) {
            sendToggleCommand(m_lua, &inputEnabled);
        }
        EXPECT_EQ(outputLogLines(dropped), row);
        runQueuedLuaCode(reinterpret_cast<LuaState*>(state.get()));
        EXPECT_EQ(state->chunks.size(), kMostQueuedLuaCodePerState);
    }
}

}  // namespace
