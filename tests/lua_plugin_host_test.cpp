/*
 * Tests loadLuaPlugins and startLuaPlugin. Each built-in plug-in in an InternalLuaPluginTable is
 * matched by name against the parsed JSON array, its init is called with an interface block, and
 * its per-state entry is returned. The helpers load and failureOf clear the shared logs, call the
 * loader with a fixed host and API, and turn a thrown std::exception into its text. Each test can
 * then compare what the host logged, what the init calls recorded, and which entries came back in
 * which order. The interface-block test moves the process-wide message channel aside and routes
 * hooks through a host routine that checks its arguments.
 */
#include "bridge/lua_plugin_host.h"

#include "bridge/bridge_state.h"
#include "entry/internal_lua_plugins.h"
#include "entry/time_pause_wiring.h"
#include "hostgame/game/lua_runtime.h"
#include "rudiveruv/lua_state_watch.h"
#include "tests/folder_state_guard.h"
#include "tests/stand_in_lua_api.h"

#include <gtest/gtest.h>

#include <list>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

using namespace Tovek::KV9Lua;

namespace {

// Every text the host passed to its log routine, in order; load clears it before each run.
std::vector<std::string> g_log;
// One "init:" line for each recordingInit call, carrying the customData text that call received.
std::vector<std::string> g_events;
// The API pointer from the latest recordingInit call, compared with &kApi.
const KV9Lua* g_seenApi = nullptr;

void testLog(const char* text) { g_log.emplace_back(text); }
// Reports success without touching the target, for tests that never look at a hooked address.
bool testHook(void**, void*) { return true; }

// Returning true lets the load go on to log the plug-in as loaded.
bool recordingInit(const LuaPluginInterface* plugin) {
    g_events.push_back(std::string("init:") + plugin->customData);
    g_seenApi = plugin->api;
    return true;
}
// The loader turns this false into "Failed to initialize plugin <name>", while throwingInit's own
// text comes through unchanged.
bool failingInit(const LuaPluginInterface*) { return false; }
bool throwingInit(const LuaPluginInterface*) { throw std::runtime_error("init exploded"); }

// Separate functions, so returned entries can be told apart by address.
void entryA(LuaState*) {}
void entryB(LuaState*) {}
void entryOutput(LuaState*) {}

const PluginHostApi kHost{testHook, testLog, "{}"};
// Value-initialised; only its address is ever compared.
const KV9Lua kApi{};

// Clearing both logs first means each case's expectations see only its own run.
std::vector<LuaStateEntry> load(const char* luaPluginData, const InternalLuaPluginTable& plugins) {
    g_log.clear();
    g_events.clear();
    return loadLuaPlugins(kHost, &kApi, nlohmann::json::parse(luaPluginData), plugins);
}

// Yields "no error" when nothing threw; only std::exception is caught here.
std::string failureOf(const char* luaPluginData, const InternalLuaPluginTable& plugins) {
    try {
        load(luaPluginData, plugins);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

TEST(LuaPluginHost, TheTimePausePluginIsBuiltInAndRequired) {
    const InternalLuaPluginTable plugins = internalLuaPlugins();
    ASSERT_EQ(plugins.size(), 1u);
    EXPECT_EQ(plugins[0].first, "KV9RudiVeruvPlugin");
    EXPECT_EQ(plugins[0].second.init, Zo::KV9RudiVeruv::startTimePausePlugin);
    EXPECT_EQ(plugins[0].second.luaStateEntry, Zo::KV9RudiVeruv::onLuaStateReady);
    // Without its entry the start fails before the plug-in's init runs.
    EXPECT_EQ(failureOf(R"([{"name": "Anything"}])", plugins),
              "json does not have entry for KV9RudiVeruvPlugin");
    // The loading line is already logged when the missing entry is detected, and no init line
    // follows it.
    EXPECT_EQ(g_log, std::vector<std::string>{"loading internal lua plugin: KV9RudiVeruvPlugin"});
}

TEST(LuaPluginHost, CustomDataTextHandedToInit) {
    const InternalLuaPluginTable plugins = {{"Alpha", {recordingInit, entryA}}};
    // A missing customData key gives "[null]" but an explicit null gives "null"; object keys come
    // out sorted ("b" before "hotkey"); for a duplicated name the last entry's data (2) wins;
    // unrelated entries are skipped.
    const struct {
        const char* data;
        const char* customData;
    } cases[] = {
        {R"([{"name": "Alpha"}])", "[null]"},
        {R"([{"name": "Alpha", "customData": {"hotkey": "P", "b": [1, 2]}}])", R"({"b":[1,2],"hotkey":"P"})"},
        {R"([{"name": "Alpha", "customData": null}])", "null"},
        {R"([{"name": "Alpha", "customData": "名前"}])", "\"名前\""},
        {R"([{"name": "Alpha", "customData": 1}, {"name": "Alpha", "customData": 2}])", "2"},
        {R"([{"name": "Other"}, {"name": "Alpha"}])", "[null]"},
    };
    // Because load clears g_events, exactly one init line per case shows that even a duplicated
    // name is initialised once.
    for (const auto& c : cases) {
        load(c.data, plugins);
        EXPECT_EQ(g_events, std::vector<std::string>{std::string("init:") + c.customData}) << c.data;
    }
    EXPECT_EQ(g_seenApi, &kApi);
    // Only the last case's lines remain, since each load clears the log.
    EXPECT_EQ(g_log, (std::vector<std::string>{"loading internal lua plugin: Alpha",
                                               "lua plugin Alpha loaded"}));
}

namespace {

// What a plug-in keeps of its block and does with it, in its init and afterwards.
struct PluginSide {
    // A copy of the block, so its routines stay usable after init returns.
    LuaPluginInterface block{};
    std::string customData;
    // Set to kFunctionToHook before the hook call; afterwards it holds whatever the host routine
    // left in it.
    void* hookedFunction = nullptr;
    bool hooked = false;
    // Messages delivered to receive, in arrival order.
    std::vector<std::pair<std::string, uint32_t>> received;
};
PluginSide g_plugin;

// Fake addresses that are only compared, never called.
void* const kFunctionToHook = reinterpret_cast<void*>(0x1000);
void* const kDetour = reinterpret_cast<void*>(0x2000);
void* const kWayBack = reinterpret_cast<void*>(0x3000);

// The host's routine: detours what *target holds and leaves the way back in it.
bool redirectingHook(void** target, void* detour) {
    // Refusing any other pair means a true result proves the block forwarded the plug-in's target
    // and detour unchanged.
    if (*target != kFunctionToHook || detour != kDetour) return false;
    *target = kWayBack;
    return true;
}

void receive(const char* text, uint32_t value) { g_plugin.received.emplace_back(text, value); }

// The process's one channel, empty for the test and given back whole afterwards: other tests
// walk it from its start.
class ChannelAside {
public:
    // The constructor empties the channel into the members; the destructor swaps back, restoring
    // the earlier history and subscribers while the test's own entries are destroyed with the
    // members.
    ChannelAside() { swap(); }
    ~ChannelAside() { swap(); }
    ChannelAside(const ChannelAside&) = delete;
    ChannelAside& operator=(const ChannelAside&) = delete;

private:
    void swap() {
        PluginMessageChannel& channel = pluginMessageChannel();
        // Both lists are swapped under the channel's mutex, so no publisher sees one swapped and
        // the other not.
        const std::lock_guard lock(channel.mutex);
        channel.history.swap(m_history);
        channel.subscribers.swap(m_subscribers);
    }

    std::list<std::pair<std::string, uint32_t>> m_history;
    std::list<PluginMessageCallback> m_subscribers;
};

bool usingInit(const LuaPluginInterface* plugin) {
    g_plugin.block = *plugin;
    g_plugin.customData = plugin->customData;
    plugin->log("the plug-in's own line");
    g_plugin.hookedFunction = kFunctionToHook;
    // redirectingHook replaces kFunctionToHook in place with kWayBack, which the test then checks.
    g_plugin.hooked = plugin->hook(&g_plugin.hookedFunction, kDetour);
    // Subscribing before publishing, so the test can expect receive to get the earlier message and
    // then this one.
    plugin->subscribe(receive);
    plugin->publish("from the plug-in", 7);
    return true;
}

// Pushes the number of arguments it was called with, plus 40, through the plug-in's table.
int pluginFunction(LuaState* L) {
    // Called with two arguments, gettop is 2, so it pushes 42 and returns one result.
    g_plugin.block.api->pushnumber(L, g_plugin.block.api->gettop(L) + 40);
    return 1;
}

}  // namespace

// The block hands the plug-in working roads to the host, the game's Lua and the other plug-ins.
TEST(LuaPluginHost, InterfaceBlockWorksForThePlugin) {
    const BridgeStateGuard bridgeState;
    const ChannelAside channel;
    g_kv9Lua = standInLuaApi();
    g_plugin = PluginSide{};
    const PluginHostApi host{redirectingHook, testLog, "{}"};
    g_log.clear();
    // Published before any plug-in subscribes, so it can reach the plug-in only through the
    // channel's history.
    publishPluginMessage("from an earlier plug-in", 6);
    const auto entries =
        loadLuaPlugins(host, &g_kv9Lua,
                       nlohmann::json::parse(R"([{"name": "Alpha", "customData": {"k": 1}}])"),
                       {{"Alpha", {usingInit, entryA}}});
    EXPECT_EQ(entries, std::vector<LuaStateEntry>{entryA});

    EXPECT_EQ(g_log, (std::vector<std::string>{"loading internal lua plugin: Alpha",
                                               "the plug-in's own line", "lua plugin Alpha loaded"}));
    EXPECT_TRUE(g_plugin.hooked);
    EXPECT_EQ(g_plugin.hookedFunction, kWayBack);
    EXPECT_EQ(g_plugin.customData, R"({"k":1})");
    EXPECT_EQ(g_plugin.block.api, &g_kv9Lua);

    // Later, in a game Lua state: what it registers is a global the game's scripts can call.
    const auto state = HostLua::newState();
    g_plugin.block.registerLuaFunction(reinterpret_cast<LuaState*>(state.get()), "PluginFunction",
                                       pluginFunction);
    const HostLua::Value global = state->globals["PluginFunction"];
    ASSERT_EQ(global.tag, HostLua::kFunction);
    lua_pushnumber(state.get(), 1);
    lua_pushnumber(state.get(), 2);
    // Two numbers are passed; callNative returns the result count 1, leaving 42 on top.
    ASSERT_EQ(HostLua::callNative(state.get(), global.closure->function, 2), 1);
    EXPECT_EQ(lua_tonumber(state.get(), -1), 42.0);

    // Its subscription hears every message: earlier ones, its own and later ones.
    publishPluginMessage("from a later plug-in", 8);
    EXPECT_EQ(g_plugin.received,
              (std::vector<std::pair<std::string, uint32_t>>{
                  {"from an earlier plug-in", 6}, {"from the plug-in", 7}, {"from a later plug-in", 8}}));
}

// The plug-in named MyOutputPlugin comes first, then Alpha before Beta, although the JSON lists
// Beta first.
TEST(LuaPluginHost, OutputPluginsComeFirst) {
    const InternalLuaPluginTable plugins = {
        {"Alpha", {recordingInit, entryA}},
        {"MyOutputPlugin", {recordingInit, entryOutput}},
        {"Beta", {recordingInit, entryB}},
    };
    const auto entries =
        load(R"([{"name": "Beta"}, {"name": "Alpha"}, {"name": "MyOutputPlugin"}])", plugins);
    EXPECT_EQ(entries, (std::vector<LuaStateEntry>{entryOutput, entryA, entryB}));
}

TEST(LuaPluginHost, FailuresCarryTheirTexts) {
    const InternalLuaPluginTable alpha = {{"Alpha", {recordingInit, entryA}}};
    const struct {
        const char* data;
        InternalLuaPluginTable plugins;
        const char* message;
    } cases[] = {
        {R"([{"name": 5}])", alpha,
         "[json.exception.type_error.302] type must be string, but is number: \n{\"name\":5}"},
        {R"([{"name": "Alpha"}, {"id": 1}])", alpha,
         "[json.exception.out_of_range.403] key 'name' not found: \n{\"id\":1}"},
        {R"([3])", alpha, "[json.exception.type_error.304] cannot use at() with number: \n3"},
        {R"([{"name": "Other"}])", alpha, "json does not have entry for Alpha"},
        {R"([{"name": "Alpha"}])", {{"Alpha", {failingInit, entryA}}},
         "Failed to initialize plugin Alpha"},
        {R"([{"name": "Alpha"}])", {{"Alpha", {throwingInit, entryA}}}, "init exploded"},
    };
    // nlohmann's exception texts, including the offending element, pass through unchanged.
    for (const auto& c : cases) EXPECT_EQ(failureOf(c.data, c.plugins), c.message) << c.data;
}

TEST(LuaPluginHost, EntryThatIsNotAnObjectIsRefusedBeforeInit) {
    try {
        // An array element that is a number is refused with a runtime_error naming the whole
        // array.
        startLuaPlugin(kHost, &kApi, recordingInit, nlohmann::json::array({1}));
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "invalid json: luaPluginData must be array of objects: [1]");
    }
}
