/*
 * Tests the plug-in's start by calling startTimePausePlugin with a LuaPluginInterface whose hook
 * routine records each (target, detour) pair, detours nothing and can fail on one chosen call, and
 * whose log routine collects every message. Each test reads what the start left behind: the order
 * of its hooks, the Lua API it copied, the hotkeys and log file it took from the custom data, and
 * the single message a failure logs. Every start needs g_rudiVeruvInitCalled reset first, because
 * a second start is refused. The runtime lookup the start relies on is tested at the end.
 */
#include "entry/time_pause_wiring.h"

#include "bridge/code_scan.h"
#include "overlay/hotkey_letters.h"
#include "overlay/output_log.h"
#include "overlay/overlay_host.h"
#include "rudiveruv/d3d9_probe.h"
#include "rudiveruv/game_crt_functions.h"
#include "rudiveruv/lua_state_watch.h"
#include "rudiveruv/plugin_start.h"
#include "rudiveruv/replay_capture.h"
#include "rudiveruv/rudiveruv_lua.h"
#include "rudiveruv/rudiveruv_state.h"
#include "rudiveruv/time_pause_state.h"
#include "tests/folder_state_guard.h"
#include "tests/test_folder.h"


#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace Zo::KV9RudiVeruv;
using Tovek::KV9Lua::kBaseLibEntryCount;
using Tovek::KV9Lua::KV9Lua;
using Tovek::KV9Lua::LuaPluginInterface;
using Tovek::KV9Lua::LuaReg;

namespace {

// Turns a function into a plain pointer, so that detours and looked-up exports compare as void*.
template <typename Function>
void* code(Function function) {
    return reinterpret_cast<void*>(function);
}

// Gives a function-pointer variable's address in the void** form recordingHook receives, for
// members of g_rudiVeruvLua and g_gameCrt.
template <typename Variable>
void** slot(Variable& variable) {
    return reinterpret_cast<void**>(&variable);
}

// One call to the hook routine; the defaulted == lets EXPECT_EQ compare whole vectors of calls,
// order included.
struct HookCall {
    void** target;
    void* detour;
    bool operator==(const HookCall&) const = default;
};

// The ways the chosen call fails: success reported with a null target, false returned, or an int
// thrown, which is no std::exception.
enum class HookFailure { NullVariable, ReturnFalse, ThrowInt };

// The test's hook routine records its calls and detours nothing; one chosen call can fail.
std::vector<HookCall> g_hookCalls;
// Compared with the vector's size after push_back: 4 fails the fourth call, which allHooks makes
// the _wfopen detour.
std::size_t g_failingCall = 0;  // 1-based; 0: none fails
HookFailure g_failure = HookFailure::ReturnFalse;
std::vector<std::string> g_log;

// The call is recorded before it fails, so HookFailures sees a list that ends with the failing
// call.
bool recordingHook(void** target, void* detour) {
    g_hookCalls.push_back({target, detour});
    if (g_hookCalls.size() != g_failingCall) return true;
    switch (g_failure) {
        case HookFailure::NullVariable:
            *target = nullptr;
            return true;
        case HookFailure::ReturnFalse:
            return false;
        case HookFailure::ThrowInt:
            throw 42;
    }
    return true;
}

// Each message becomes one entry, so tests compare exact lines and their count.
void recordingLog(const char* text) { g_log.emplace_back(text); }

int baseFunction(Tovek::KV9Lua::LuaState*) { return 0; }
int firstDostring(Tovek::KV9Lua::LuaState*) { return 1; }
int lastDostring(Tovek::KV9Lua::LuaState*) { return 2; }
// Entries whose names are close to "dostring" but differ in length or case.
int nearMiss(Tovek::KV9Lua::LuaState*) { return 3; }

// Runs the plug-in's start in the test process as if for the first time. The debug module
// counts as set up already (its installation is tested on its own); d3d9.dll and msvcr80.dll
// are loaded, as in the game. The globals the start writes are restored afterwards.
class PluginStartTest : public testing::Test {
protected:
    void SetUp() override {
        m_d3d9 = LoadLibraryA("d3d9.dll");
        m_msvcr80 = LoadLibraryA("msvcr80.dll");
        ASSERT_NE(m_d3d9, nullptr);
        ASSERT_NE(m_msvcr80, nullptr);
        {
            std::lock_guard lock(g_stateMutex);
            g_debugModuleInitialized = true;
            g_hotkeyDisplay = 'X';
            g_hotkeyPause = 'Y';
        }
        // The start is refused once this is set, so each test and each case clears it.
        g_rudiVeruvInitCalled = 0;
        g_hookCalls.clear();
        g_failingCall = 0;
        g_log.clear();

        // Every entry is "print" until replaced: "dostring" sits at 3 and 30 with near misses
        // between, and CompleteStart expects the one at 30.
        for (LuaReg& entry : m_baseLib) entry = {"print", baseFunction};
        m_baseLib[3] = {"dostring", firstDostring};
        m_baseLib[4] = {"dostrings", nearMiss};
        m_baseLib[5] = {"Dostring", nearMiss};
        m_baseLib[6] = {"dostrin", nearMiss};
        m_baseLib[30] = {"dostring", lastDostring};
        m_baseLib[32] = {nullptr, nullptr};
        // Each pointer-sized slot gets its own value (0x10000, 0x10010, 0x10020, ...), so the
        // memcmp in CompleteStart shows any field copied wrongly.
        std::array<uintptr_t, sizeof(KV9Lua) / sizeof(void*)> fields{};
        for (std::size_t i = 0; i < fields.size(); ++i) fields[i] = 0x10000 + 0x10 * i;
        std::memcpy(&m_api, fields.data(), sizeof m_api);
        // Set after the memcpy, so the start scans the real m_baseLib array.
        m_api.baseLibEntries = m_baseLib.data();
    }

    void TearDown() override {
        // Checked for null, since a failed ASSERT in SetUp can leave one library unloaded.
        if (m_msvcr80 != nullptr) FreeLibrary(m_msvcr80);
        if (m_d3d9 != nullptr) FreeLibrary(m_d3d9);
    }

    // "[null]" is valid JSON but no object; HotkeyOptions shows it leaves the hotkeys as they
    // were.
    bool start(const char* customData = "[null]") {
        const LuaPluginInterface plugin{recordingHook, recordingLog, nullptr, &m_api,
                                        customData,    nullptr,      nullptr};
        return startTimePausePlugin(&plugin);
    }

    // Every detour of a complete start, in order.
    static std::vector<HookCall> allHooks() {
        // The order HookFailures indexes with its 1-based failingCall.
        return {{&g_originalEndScene, code(hookedEndScene)},
                {&g_originalReset, code(hookedReset)},
                {slot(g_rudiVeruvLua.getglobal), code(hookedGetglobal)},
                {slot(g_gameCrt.wfopen), code(hookedWfopen)},
                {slot(g_gameCrt.fwrite), code(hookedFwrite)},
                {slot(g_gameCrt.ftell), code(hookedFtell)},
                {slot(g_gameCrt.fclose), code(hookedFclose)}};
    }

    static std::string hotkeys() {
        std::lock_guard lock(g_stateMutex);
        // Display key first, then pause key, as in "PY".
        return {g_hotkeyDisplay, g_hotkeyPause};
    }

    HMODULE m_d3d9 = nullptr;
    HMODULE m_msvcr80 = nullptr;
    std::array<LuaReg, kBaseLibEntryCount> m_baseLib{};
    KV9Lua m_api{};

private:
    RudiVeruvStateGuard m_rudiVeruvState;
    OverlayStateGuard m_overlayState;
};

TEST_F(PluginStartTest, CompleteStart) {
    ASSERT_TRUE(start());
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(g_hookCalls, allHooks());

    // recordingHook writes nothing, so the copied table still matches m_api byte for byte.
    EXPECT_EQ(std::memcmp(&g_rudiVeruvLua, &m_api, sizeof m_api), 0);
    EXPECT_EQ(g_luaDostring, lastDostring);

    // The originals the start saved must be the addresses findEndSceneAddress finds on its own.
    const Addresses device = findEndSceneAddress({0x400000, 0x401000, 0x1000});
    EXPECT_EQ(g_originalEndScene, device.endScene);
    EXPECT_EQ(g_originalReset, device.reset);

    // The same module SetUp loaded, so its exports match GetProcAddress on m_msvcr80.
    EXPECT_EQ(g_gameCrt.module, m_msvcr80);
    EXPECT_EQ(reinterpret_cast<void*>(g_gameCrt.fwrite),
              reinterpret_cast<void*>(GetProcAddress(m_msvcr80, "fwrite")));
}

TEST_F(PluginStartTest, SecondStartFails) {
    ASSERT_TRUE(start());
    // Cleared, so that any hook the refused start tried would show.
    g_hookCalls.clear();
    EXPECT_FALSE(start());
    EXPECT_EQ(g_log, std::vector<std::string>{"already called"});
    EXPECT_TRUE(g_hookCalls.empty());
}

TEST_F(PluginStartTest, HotkeyOptions) {
    struct Case {
        const char* customData;
        std::string hotkeys;  // display, pause
    };
    // Lowercase becomes uppercase ('p' to 'P'), only the first character counts ("quit" gives
    // 'Q'), digits and signs stay, and data without these keys, or no object, keeps X and Y.
    const Case cases[] = {
        {R"({"hotkey": "p"})", "PY"},
        {R"({"hotkey_for_pause": "9"})", "X9"},
        {R"({"hotkey": "quit", "hotkey_for_pause": "z"})", "QZ"},
        {R"({"hotkey": "@", "hotkey_for_pause": "P"})", "@P"},
        // Not ASCII: no hotkey, where its first byte alone could not be saved.
        {"{\"hotkey\": \"\xC3\xA9\"}", std::string("\0Y", 2)},
        {R"({"other": "k"})", "XY"},
        {"{}", "XY"},
        {"[null]", "XY"},
        {R"("p")", "XY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.customData);
        g_rudiVeruvInitCalled = 0;
        {
            std::lock_guard lock(g_stateMutex);
            g_hotkeyDisplay = 'X';
            g_hotkeyPause = 'Y';
        }
        g_log.clear();
        EXPECT_TRUE(start(c.customData));
        EXPECT_TRUE(g_log.empty());
        EXPECT_EQ(hotkeys(), c.hotkeys);
    }
}

// The Output log's lines also go to the file the options name; a file that cannot be created
// is reported and the start goes on.
TEST_F(PluginStartTest, OutputLogFileOption) {
    const auto folder = testFolderPath("vellox-output-log-option");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // A name with non-ASCII UTF-8 bytes; it is read back through a u8string path, so the same
    // bytes name the file.
    const std::string file = (folder / "output log \xC3\xA9.txt").generic_string();
    ASSERT_TRUE(start(("{\"outputLogFile\": \"" + file + "\"}").c_str()));
    EXPECT_TRUE(g_log.empty());
    logMessageCallback("[Game] hello");
    // Called before the file is read back.
    closeOutputLogMirror();
    {
        std::ifstream in(std::filesystem::path(std::u8string(file.begin(), file.end())));
        std::string line;
        EXPECT_TRUE(std::getline(in, line));
        EXPECT_TRUE(line.starts_with("==== 游戏启动 ")) << line;  // this game's start
        EXPECT_TRUE(std::getline(in, line));
        EXPECT_EQ(line, "[Game] hello");
    }

    g_rudiVeruvInitCalled = 0;
    // The parent folder does not exist, so the file cannot be created: one message is logged and
    // the start still succeeds.
    const std::string missing = (folder / "no folder" / "log.txt").generic_string();
    EXPECT_TRUE(start(("{\"outputLogFile\": \"" + missing + "\"}").c_str()));
    EXPECT_EQ(g_log, std::vector<std::string>{"Cannot create the Output log file " + missing});
    std::filesystem::remove_all(folder);
}

// Bad options stop the start before anything is detoured.
TEST_F(PluginStartTest, OptionErrors) {
    struct Case {
        const char* customData;
        const char* error;
    };
    // Errors reach the log word for word: an empty hotkey string, a value that is no string, and
    // text that is no JSON, comments included.
    const Case cases[] = {
        {R"({"hotkey": ""})", "invalid string position"},
        {R"({"hotkey": "a", "hotkey_for_pause": ""})", "invalid string position"},
        {R"({"hotkey": 5})", "[json.exception.type_error.302] type must be string, but is number"},
        {R"({"hotkey_for_pause": null})",
         "[json.exception.type_error.302] type must be string, but is null"},
        {R"({"outputLogFile": 5})",
         "[json.exception.type_error.302] type must be string, but is number"},
        {"/* comment */ {}",
         "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while "
         "parsing value - invalid literal; last read: '/'"},
        {"{", "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error "
              "while parsing object key - unexpected end of input; expected string literal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.customData);
        g_rudiVeruvInitCalled = 0;
        g_log.clear();
        EXPECT_FALSE(start(c.customData));
        EXPECT_EQ(g_log, std::vector<std::string>{c.error});
        // SetUp cleared the list and no case adds to it, so an empty list shows that no case
        // hooked anything.
        EXPECT_TRUE(g_hookCalls.empty());
    }
}

TEST_F(PluginStartTest, HookFailures) {
    struct Case {
        std::size_t failingCall;
        HookFailure failure;
        const char* error;  // null: the start succeeds
    };
    // A getglobal failure is ignored and the later hooks still run; a failure at any other detour
    // stops the start, and a thrown int is logged as "Unknown error".
    const Case cases[] = {
        {1, HookFailure::NullVariable, "Failed to hook D3D9 EndScene"},
        {1, HookFailure::ReturnFalse, "Failed to hook D3D9 EndScene"},  // whatever the variable
        {2, HookFailure::NullVariable, "Failed to hook D3D9 Reset"},
        {3, HookFailure::ReturnFalse, nullptr},  // getglobal's result is not tested
        {4, HookFailure::ReturnFalse, "Failed to hook _wfopen"},
        {4, HookFailure::NullVariable, "Failed to hook _wfopen"},  // one rule for every detour
        {5, HookFailure::ReturnFalse, "Failed to hook fwrite"},
        {6, HookFailure::ReturnFalse, "Failed to hook ftell"},
        {7, HookFailure::ReturnFalse, "Failed to hook fclose"},
        {4, HookFailure::ThrowInt, "Unknown error"},
    };
    const std::vector<HookCall> all = allHooks();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hook call " << c.failingCall);
        g_rudiVeruvInitCalled = 0;
        g_hookCalls.clear();
        g_log.clear();
        g_failingCall = c.failingCall;
        g_failure = c.failure;
        EXPECT_EQ(start(), c.error == nullptr);
        if (c.error == nullptr) {
            EXPECT_TRUE(g_log.empty());
            EXPECT_EQ(g_hookCalls, all);
        } else {
            EXPECT_EQ(g_log, std::vector<std::string>{c.error});
            // Nothing after the failing detour is tried.
            EXPECT_EQ(g_hookCalls, std::vector<HookCall>(all.begin(), all.begin() + c.failingCall));
        }
    }
}

TEST(GameCrtFunctions, LooksUpTheGameRuntime) {
    const HMODULE msvcr80 = LoadLibraryA("msvcr80.dll");
    ASSERT_NE(msvcr80, nullptr);
    const GameCrtFunctions crt = getGameCrtFunctions();
    EXPECT_EQ(crt.module, msvcr80);
    // The runtime's names include the underscore forms _wfopen and _vsnprintf.
    const std::array<std::pair<void*, const char*>, 7> functions{{
        {code(crt.wfopen), "_wfopen"},
        {code(crt.fread), "fread"},
        {code(crt.fwrite), "fwrite"},
        {code(crt.fseek), "fseek"},
        {code(crt.ftell), "ftell"},
        {code(crt.fclose), "fclose"},
        {code(crt.vsnprintf), "_vsnprintf"},
    }};
    for (const auto& [address, name] : functions) {
        EXPECT_EQ(address, code(GetProcAddress(msvcr80, name))) << name;
    }
    // Balances this test's own LoadLibraryA.
    FreeLibrary(msvcr80);
}

TEST(GameCrtFunctions, MissingExportNamesTheFunction) {
    try {
        // A missing export throws std::runtime_error whose message names the function.
        getProcAddressOrThrow(GetModuleHandleA("kernel32.dll"), "NoSuchFunction");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Failed to get address of NoSuchFunction");
    }
}

}  // namespace
