#include "hostgame/scenarios/lua_queue_bench.h"

#include "hostgame/game/game_dostring.h"
#include "hostgame/game/lua_runtime.h"
#include "overlay/lua_command_edge.h"
#include "overlay/lua_commands.h"
#include "rudiveruv/lua_chunk_queue.h"
#include "rudiveruv/lua_state_watch.h"
#include "rudiveruv/rudiveruv_lua.h"
#include "rudiveruv/time_pause_state.h"
#include "tests/stand_in_lua_api.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace HostGame {

namespace {

using namespace Zo::KV9RudiVeruv;
using Clock = std::chrono::steady_clock;

constexpr int kClicks = 16000;
// The per-state queue bound as an int, so it fits the click loop and printf's %d.
constexpr int kBoundClicks = static_cast<int>(kMostQueuedLuaCodePerState);

double millisecondsOf(const std::function<void()>& work) {
    const Clock::time_point start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Taken by value, so sorting leaves the caller's vector as it was. With an even count it picks the
// upper middle: four samples give index 2, the third smallest.
double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// A game state of the given checker counter, remembered as the newest, its checker global set
// as its own Lua code sets it, and the unit colour button clicked so many times while the game
// read no global.
std::unique_ptr<lua_State> stateWithClicks(int counter, int clicks) {
    std::unique_ptr<lua_State> state = HostLua::newState();
    {
        std::lock_guard lock(g_stateMutex);
        // Registered as the newest state under the same mutex the drop timing takes.
        g_gameLuaState = reinterpret_cast<LuaState*>(state.get());
        g_gameLuaStateCounter = counter;
    }
    lua_pushnumber(state.get(), 1);
    lua_setglobal(state.get(), checkerName(counter).c_str());
    const LuaCommandEdge lua = gameLuaCommandEdge();
    PlayerColorTable colors;
    initPlayerColorTable(colors);
    for (int click = 0; click < clicks; ++click) sendUnitColorCommand(lua, colors);
    return state;
}

struct Figures {
    double runMs;
    double dropMs;
};

Figures measure(int clicks, int rounds, int& counter) {
    std::vector<double> run;
    std::vector<double> drop;
    for (int round = 0; round < rounds; ++round) {
        // Counter is shared across both measure calls: three rounds use 1 to 6 at the bound, then
        // 7 to 12 at 16,000 clicks.
        std::unique_ptr<lua_State> state = stateWithClicks(++counter, clicks);
        // The game's next read of a global between its script calls.
        run.push_back(millisecondsOf([&] {
            runQueuedLuaCode(reinterpret_cast<LuaState*>(state.get()));
        }));
        // A new state with its own clicks, so the drop is not timed on the queue the run just
        // handled; the assignment destroys the first state.
        state = stateWithClicks(++counter, clicks);
        // The state's end, as its watcher sees it.
        drop.push_back(millisecondsOf([&] {
            // The lock is taken inside the timed work, so its cost counts in the drop figure.
            std::lock_guard lock(g_stateMutex);
            const DroppedLuaCode dropped = dropQueuedLuaCode(counter);
        }));
    }
    return {median(run), median(drop)};
}

}  // namespace

int runLuaQueueBench(int rounds) {
    // At least one round, so median never indexes an empty vector.
    rounds = std::max(rounds, 1);
    g_rudiVeruvLua = standInLuaApi();
    g_luaDostring = reinterpret_cast<Tovek::KV9Lua::lua_CFunction>(&host_base_dostring);
    int counter = 0;
    const Figures bound = measure(kBoundClicks, rounds, counter);
    const Figures many = measure(kClicks, rounds, counter);
    std::printf("lua_queue_rounds: %d\n", rounds);
    std::printf("lua_queue_run_%d_clicks_ms_median: %.2f\n", kBoundClicks, bound.runMs);
    std::printf("lua_queue_run_%d_clicks_ms_median: %.2f\n", kClicks, many.runMs);
    std::printf("lua_queue_drop_%d_clicks_ms_median: %.3f\n", kBoundClicks, bound.dropMs);
    std::printf("lua_queue_drop_%d_clicks_ms_median: %.3f\n", kClicks, many.dropMs);
    // If the bound run took 2.00 ms and 16,000 clicks took 8.00 ms, this prints 4.0.
    std::printf("lua_queue_run_%d_over_%d_clicks: %.1f\n", kClicks, kBoundClicks,
                many.runMs / bound.runMs);
    std::printf("lua_queue_drop_%d_over_%d_clicks: %.1f\n", kClicks, kBoundClicks,
                many.dropMs / bound.dropMs);
    return 0;
}

}  // namespace HostGame
