/*
 * Scenarios that run the host game's logic loop against the plug-in's debug module, each checking
 * its outcome through ScenarioChecks. Most place a build's call site in the game data area and
 * start the plug-in with custom data that sends the Output log to a file in the scenario's folder.
 * They then run a GameLogicLoop on a short tick and check how many frames each tick runs, which
 * debug calls the game thread makes, and which lines reach the log. One scenario gives the loop a
 * module and look-up function of its own. The shared-log scenario starts child processes through
 * runOutputLogChild and then reads their common file.
 */
#include "hostgame/scenarios/logic_scenarios.h"

#include "bridge/code_scan.h"
#include "hostgame/game/game_debug_module.h"
#include "hostgame/loader/plugin_loader.h"
#include "hostgame/loader/process_end.h"

#include <windows.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// Its address is the start of the range that inGameDataArea bounds with kGameDataAreaSize.
extern "C" uint8_t g_gameDataArea[];

namespace HostGame {

namespace {

using namespace std::chrono_literals;

// The game's data area (game_image_size.S), where the call sites are written.
constexpr uint32_t kGameDataAreaSize = 0x920000;
// Short ticks keep the scenarios quick; the rules do not depend on the period.
constexpr std::chrono::milliseconds kTick = 2ms;
// Ticks watched to tell how the loop goes.
constexpr uint64_t kWatchedTicks = 8;

// Cuts the pointer to 32 bits, the width at which every address check here compares it with the
// image's begin, end and offsets.
template <typename T>
uint32_t addressOf(T* p) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

// For example, 4194304 gives "0x400000"; 16 chars hold "0x", eight hex digits and the terminator.
std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

// Finds the module whose image holds the address, leaving its reference count alone; stays null
// when no module holds it.
HMODULE moduleAt(const void* address) {
    HMODULE module = nullptr;
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        static_cast<LPCWSTR>(address), &module);
    return module;
}

// The slot lies at the build's globalOffset from the main executable's base, so a scenario can
// read one build's handle global while the other build's call site is placed.
HMODULE& handleGlobalOf(DebugModuleBuild build) {
    auto* const image = reinterpret_cast<uint8_t*>(GetModuleHandleW(nullptr));
    return *reinterpret_cast<HMODULE*>(image +
                                       debugModuleCallSiteLayout(build).globalOffset);
}

// Both ends must lie inside the area: with length 4, the last address accepted is area + 0x91FFFC,
// whose end equals area + 0x920000.
bool inGameDataArea(uint32_t address, uint32_t length) {
    const uint32_t area = addressOf(g_gameDataArea);
    return address >= area && address + length <= area + kGameDataAreaSize;
}

// The image passes the plug-in's size and range tests for the build, and the code's own address
// of the handle global is where the global lies.
void checkCallSite(ScenarioChecks& checks, DebugModuleBuild build,
                   const DebugModuleCallSite& site) {
    const KnownBuildCode& layout = debugModuleCallSiteLayout(build);
    const Tovek::KV9Lua::TheGameModule image = Tovek::KV9Lua::getMainModuleRange();
    const uint32_t global = addressOf(site.handleGlobal);
    const uint32_t code = addressOf(site.code);
    checks.check(image.begin == 0x400000 && image.size > layout.globalOffset &&
                     global + sizeof(HMODULE) <= image.end &&
                     code + layout.code.size() <= image.end,
                 "the image at " + hex(image.begin) + " of size " + hex(image.size) +
                     " is above " + hex(layout.globalOffset) +
                     " and holds the handle global and the code");
    checks.check(global == image.begin + layout.globalOffset &&
                     code == image.begin + layout.codeOffset &&
                     inGameDataArea(global, sizeof(HMODULE)) &&
                     inGameDataArea(code, layout.code.size()),
                 "the handle global at " + hex(global) + " and the code at " + hex(code) +
                     " lie in the game's data area");
    // The four bytes at offset 2 of the code hold the absolute address the code loads the handle
    // from; it must equal the global placed for it.
    uint32_t operand = 0;
    std::memcpy(&operand, site.code + 2, sizeof operand);
    checks.check(operand == global, "the code loads the handle global from " + hex(operand));
    // The protection is trusted only when VirtualQuery filled the whole structure; without an
    // execute flag, running the code would fault.
    MEMORY_BASIC_INFORMATION page{};
    const bool queried = VirtualQuery(site.code, &page, sizeof page) == sizeof page;
    constexpr DWORD kExecutable =
        PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    checks.check(queried && (page.Protect & kExecutable) != 0,
                 "the code's page is executable (protection " + hex(page.Protect) + ")");
}

// The loop's seven look-ups went through the call site's code, since the scenario began.
void checkLookUpsRan(ScenarioChecks& checks, uint32_t runsBefore) {
    // The counter only grows, so the difference counts the runs since the caller's snapshot; seven
    // runs means one per debug function name.
    const uint32_t runs = debugCallSiteRuns() - runsBefore;
    checks.check(runs == 7, "the seven look-ups ran the call site's code, " +
                                std::to_string(runs) + " times");
}

// Builds {"cache": null, "luaPluginData": [{"name": ..., "customData": {"outputLogFile": path}}]};
// the path's UTF-8 bytes are copied unchanged into the string, so non-ASCII folder names keep
// their encoding.
std::string customDataWithOutputLog(const std::filesystem::path& outputLog) {
    const std::u8string path = outputLog.u8string();
    nlohmann::json plugin = {{"name", "KV9RudiVeruvPlugin"},
                             {"customData",
                              {{"outputLogFile", std::string(path.begin(), path.end())}}}};
    nlohmann::json customData = {{"cache", nullptr},
                                  {"luaPluginData", nlohmann::json::array({plugin})}};
    return customData.dump();
}

struct StartedPlugin {
    std::filesystem::path dll;
    std::filesystem::path outputLog;  // receives every Output log line
};

// The whole start-up, with the Output log going to a file of the scenario's folder.
StartedPlugin startPlugin(ScenarioChecks& checks, const std::string& scenario) {
    // The log file sits beside the fresh copy of the plug-in, so each scenario has its own.
    StartedPlugin started{freshPluginCopy(scenario), {}};
    started.outputLog = started.dll.parent_path() / "output.log";
    const std::string customData = customDataWithOutputLog(started.outputLog);
    const PluginRun run = runPlugin(started.dll, customData.c_str());
    // Both must hold: a plug-in that failed to load has no meaningful result.
    checks.check(run.loaded && run.result, "tovek_plugin_init returned true");
    checks.checkLog(run.log, kStartupLog);
    return started;
}

// Held runs no frame and counts each tick as held; OneFrame runs one frame a tick; Fast runs
// kFastFramesPerTick frames and counts each tick as fast.
enum class Pace { Held, OneFrame, Fast };

// For example, 8 held ticks read "8 ticks: 0 frames, 8 held, 0 fast".
std::string describeTicks(uint64_t ticks, int64_t frames, uint64_t held, uint64_t fast) {
    return std::to_string(ticks) + " ticks: " + std::to_string(frames) + " frames, " +
           std::to_string(held) + " held, " + std::to_string(fast) + " fast";
}

// Watches the loop for a few ticks, from the first tick that began after whatever the scenario
// just changed, and checks how many frames each ran.
void checkPace(ScenarioChecks& checks, GameLogicLoop& loop, Pace pace, const std::string& what) {
    // The tick under way may have begun before the change; the one after it did not.
    bool ticked = loop.waitForTicks(2);
    // The snapshot is taken only after two more ticks, so every counted tick began after the
    // change.
    const GameLogicStatus before = loop.status();
    ticked = ticked && loop.waitForTicks(kWatchedTicks);
    const GameLogicStatus after = loop.status();
    // The expected text is built from the ticks actually counted, so the check holds however many
    // ticks passed beyond kWatchedTicks.
    const uint64_t ticks = after.ticks - before.ticks;
    const std::string actual =
        describeTicks(ticks, after.frame - before.frame, after.heldTicks - before.heldTicks,
                      after.fastTicks - before.fastTicks);
    const int framesPerTick =
        pace == Pace::Held ? 0 : pace == Pace::Fast ? kFastFramesPerTick : 1;
    const std::string expected =
        describeTicks(ticks, static_cast<int64_t>(ticks) * framesPerTick,
                      pace == Pace::Held ? ticks : 0, pace == Pace::Fast ? ticks : 0);
    // The message shows the expected counts, and the actual ones only when they differ.
    checks.check(ticked && actual == expected,
                 what + ": " + expected + (actual == expected ? "" : ", not " + actual));
}

void checkCall(ScenarioChecks& checks, GameLogicLoop& loop, GameDebugCall call,
               const std::string& text, const std::string& name) {
    // loop.call returns whether the game thread made the call.
    checks.check(loop.call(call, text), "the game thread made its call of " + name);
}

// Build A's call site with the loop already running: the start-up hands the game its debug
// module, which then pauses and resumes the logic and receives the game's messages.
int pauseAndMessages(ScenarioChecks& checks) {
    const DebugModuleCallSite site = placeDebugModuleCallSite(DebugModuleBuild::A);
    checkCallSite(checks, DebugModuleBuild::A, site);
    // Taken before the loop exists, so the count covers the look-ups the loop makes once the
    // handle appears.
    const uint32_t runsBefore = debugCallSiteRuns();
    GameLogicLoop loop(site, kTick);
    // The handle global is still null here, so the loop has no module to ask.
    checkPace(checks, loop, Pace::OneFrame, "before the start-up the logic runs on its own");
    checks.check(!loop.status().debugModule, "no debug module yet");

    const StartedPlugin plugin = startPlugin(checks, "logic_pause_and_messages");
    // RunAppFast answering false keeps the loop at one frame a tick.
    checkPace(checks, loop, Pace::OneFrame, "with the debug module, RunAppFast answers false");
    checks.check(loop.status().debugModule,
                 "the loop read the handle the start-up wrote and looked its functions up");
    checkLookUpsRan(checks, runsBefore);

    // The log line must hold this text unchanged, so the percent signs are not taken as a format.
    const std::string pauseText = "Gate 3 lost: 50% of %s";
    checkCall(checks, loop, GameDebugCall::AppendMessageAndPause, pauseText,
              "\"AppendMessageAndPause\"");
    checkPace(checks, loop, Pace::Held, "paused by the game, CanAppContinue holds the logic");
    // The log line must carry the non-ASCII letter unchanged.
    const std::string message = "Hjördís built a longhouse";
    checkCall(checks, loop, GameDebugCall::AppendMessage, message, "\"AppendMessage\"");
    checkPace(checks, loop, Pace::Held, "a message does not resume the logic");
    checkCall(checks, loop, GameDebugCall::ForceAppContinue, "", "\"ForceAppContinue\"");
    checkPace(checks, loop, Pace::OneFrame, "\"ForceAppContinue\" resumes the frames");
    const std::string aiMessage = "retreat to the ships";
    checkCall(checks, loop, GameDebugCall::AppendAIMessage, aiMessage, "\"AppendAIMessage\"");
    checkPace(checks, loop, Pace::OneFrame, "an AI message does not pause");

    // Their colour, yellow, is the Output log's own (OutputLog and DebugModuleHook unit tests).
    checkOutputLog(checks, plugin.outputLog,
                   {"[Game] " + pauseText, "[Game] " + message, "[AI] " + aiMessage});
    return checks.exitCode();
}

// Build B's call site gets the debug module as well; build A's handle global stays untouched.
int buildB(ScenarioChecks& checks) {
    const DebugModuleCallSite site = placeDebugModuleCallSite(DebugModuleBuild::B);
    checkCallSite(checks, DebugModuleBuild::B, site);
    const StartedPlugin plugin = startPlugin(checks, "logic_build_b");
    // Both globals lie in the same image at their builds' offsets; the start-up must fill B's and
    // leave A's null.
    checks.check(*site.handleGlobal != nullptr && handleGlobalOf(DebugModuleBuild::A) == nullptr,
                 "the start-up wrote build B's handle global only");

    // The loop is made after the start-up here, so its look-ups happen as it takes up the already
    // written handle.
    const uint32_t runsBefore = debugCallSiteRuns();
    GameLogicLoop loop(site, kTick);
    checkPace(checks, loop, Pace::OneFrame, "the logic runs");
    checks.check(loop.status().debugModule, "the loop found the debug module");
    checkLookUpsRan(checks, runsBefore);
    checkCall(checks, loop, GameDebugCall::AppendMessageAndPause, "Build B",
              "\"AppendMessageAndPause\"");
    checkPace(checks, loop, Pace::Held, "paused by the game, the logic holds");
    checkCall(checks, loop, GameDebugCall::ForceAppContinue, "", "\"ForceAppContinue\"");
    checkPace(checks, loop, Pace::OneFrame, "resumed by the game, the frames go on");
    checkOutputLog(checks, plugin.outputLog, {"[Game] Build B"});
    return checks.exitCode();
}

// One byte of build A's code differs (the import slot's): no known build, so no debug module,
// and the game goes on alone.
int unknownBuild(ScenarioChecks& checks) {
    const DebugModuleCallSite site = placeDebugModuleCallSite(DebugModuleBuild::A);
    checkCallSite(checks, DebugModuleBuild::A, site);
    // Flipped only after checkCallSite, so the layout checks passed on the intact code; the
    // start-up then sees a build it does not know.
    site.code[31] ^= 0x01;
    const StartedPlugin plugin = startPlugin(checks, "logic_unknown_build");
    checks.check(*site.handleGlobal == nullptr && handleGlobalOf(DebugModuleBuild::B) == nullptr,
                 "both builds' handle globals stay null");

    GameLogicLoop loop(site, kTick);
    checkPace(checks, loop, Pace::OneFrame, "the logic runs on its own");
    checks.check(!loop.status().debugModule, "the loop has no debug module");
    checkCall(checks, loop, GameDebugCall::AppendMessageAndPause, "nobody listens",
              "\"AppendMessageAndPause\", with no function to call");
    checkPace(checks, loop, Pace::OneFrame, "nothing pauses the logic");
    // The file exists but must hold no line, since no message had a function to reach.
    checks.check(std::filesystem::exists(plugin.outputLog), "the Output log file was created");
    checkOutputLog(checks, plugin.outputLog, {});
    return checks.exitCode();
}

// The seven names on the fake handle, called straight from the game's main thread.
int debugLookUps(ScenarioChecks& checks) {
    const DebugModuleCallSite site = placeDebugModuleCallSite(DebugModuleBuild::A);
    // The real address is taken before the start-up so it can be compared after it.
    const HMODULE kernel32 = GetModuleHandleW(L"Kernel32.dll");
    const FARPROC getTickCount = GetProcAddress(kernel32, "GetTickCount");
    const StartedPlugin plugin = startPlugin(checks, "logic_debug_look_ups");
    const HMODULE vellox = GetModuleHandleW(plugin.dll.wstring().c_str());
    // The value need only lie inside the plug-in's image; it is checked with moduleAt, not
    // compared with the module base.
    const HMODULE handle = *site.handleGlobal;
    checks.check(handle != nullptr && moduleAt(handle) == vellox,
                 "the handle global holds an address inside Vellox.dll");

    // Resolves through GetProcAddress itself, so each name must resolve on the handle the start-up
    // wrote.
    const DebugModuleFunctions f = lookUpDebugFunctions(handle, &GetProcAddress);
    const std::pair<const char*, const void*> found[] = {
        {"AppendMessageAndPause", reinterpret_cast<const void*>(f.appendMessageAndPause)},
        {"AppendMessage", reinterpret_cast<const void*>(f.appendMessage)},
        {"AppendAIMessage", reinterpret_cast<const void*>(f.appendAIMessage)},
        {"SetFrameNumber", reinterpret_cast<const void*>(f.setFrameNumber)},
        {"CanAppContinue", reinterpret_cast<const void*>(f.canAppContinue)},
        {"RunAppFast", reinterpret_cast<const void*>(f.runAppFast)},
        {"ForceAppContinue", reinterpret_cast<const void*>(f.forceAppContinue)},
    };
    // A null result is inserted too, so two failed look-ups also shrink the count below seven.
    std::set<const void*> distinct;
    for (const auto& [name, function] : found) {
        checks.check(function != nullptr && moduleAt(function) == vellox,
                     std::string(name) + " is a function of Vellox.dll");
        distinct.insert(function);
    }
    checks.check(distinct.size() == 7, "the seven are different functions");
    // Calling a null function pointer below would crash, so the scenario stops with the checks so
    // far.
    if (distinct.count(nullptr) != 0) return checks.exitCode();

    // The order matters: pause, then force on, shows CanAppContinue follows the last of the two
    // calls.
    checks.check(f.canAppContinue() && !f.runAppFast(),
                 "CanAppContinue answers true and RunAppFast false");
    f.setFrameNumber(15);  // game time is the plug-in's own: DebugFunctions unit tests
    f.appendMessageAndPause("Paused by the game");
    checks.check(!f.canAppContinue(), "after AppendMessageAndPause, CanAppContinue answers false");
    f.forceAppContinue();
    checks.check(f.canAppContinue(), "after ForceAppContinue, CanAppContinue answers true");
    f.appendMessage("A message");
    f.appendAIMessage("An AI message");
    checkOutputLog(checks, plugin.outputLog,
                   {"[Game] Paused by the game", "[Game] A message", "[AI] An AI message"});

    // Each entry differs from a known name by case, length, a trailing letter, emptiness, or being
    // another module's export; each string is copied from the literal.
    for (const std::string unknown :
         {"runappfast", "RunAppFas", "RunAppFastX", "", "GetTickCount"}) {
        checks.check(GetProcAddress(handle, unknown.c_str()) == nullptr,
                     "\"" + unknown + "\" on the fake handle gives NULL");
    }
    checks.check(GetProcAddress(handle, MAKEINTRESOURCEA(1)) == nullptr,
                 "ordinal 1 on the fake handle gives NULL");
    // Shows that only the fake handle gets the special answers.
    checks.check(GetProcAddress(kernel32, "GetTickCount") == getTickCount,
                 "a look-up in another module goes through unchanged");
    return checks.exitCode();
}

// A debug module of the scenario's own, for the loop's rules alone: the scenario sets its
// answers, and it records every frame reported to it. It knows three of the seven names.
namespace OwnModule {

// Read by canAppContinue on the loop's thread while the scenario writes them, hence atomic.
std::atomic<bool> g_paused{false};
std::atomic<bool> g_fast{false};
// Guards g_frames, which setFrameNumber fills from the game thread and the scenario reads.
std::mutex g_framesMutex;
std::vector<int> g_frames;
// Only its address is used.
int g_moduleObject;  // its address is the handle

HMODULE handle() { return reinterpret_cast<HMODULE>(&g_moduleObject); }

bool __cdecl canAppContinue() { return !g_paused; }
bool __cdecl runAppFast() { return g_fast; }
void __cdecl setFrameNumber(int frame) {
    std::lock_guard lock(g_framesMutex);
    g_frames.push_back(frame);
}

// Shaped like GetProcAddress: any other handle or name, including the four names it lacks, gives
// null.
FARPROC WINAPI lookUp(HMODULE module, LPCSTR name) {
    const std::pair<const char*, void*> exports[] = {
        {"CanAppContinue", reinterpret_cast<void*>(canAppContinue)},
        {"RunAppFast", reinterpret_cast<void*>(runAppFast)},
        {"SetFrameNumber", reinterpret_cast<void*>(setFrameNumber)},
    };
    if (module != handle()) return nullptr;
    for (const auto& [exported, function] : exports) {
        if (std::strcmp(name, exported) == 0) return reinterpret_cast<FARPROC>(function);
    }
    return nullptr;
}

// Every frame from the first reported one to `last`, once each and in order.
bool reportedEachFrameUpTo(int last) {
    std::lock_guard lock(g_framesMutex);
    if (g_frames.empty() || g_frames.back() != last) return false;
    for (std::size_t i = 1; i < g_frames.size(); ++i) {
        if (g_frames[i] != g_frames[i - 1] + 1) return false;
    }
    return true;
}

std::size_t reportedFrames() {
    std::lock_guard lock(g_framesMutex);
    return g_frames.size();
}

}  // namespace OwnModule

int loopRules(ScenarioChecks& checks) {
    const DebugModuleCallSite site = placeDebugModuleCallSite(DebugModuleBuild::A);
    HMODULE& handleGlobal = *site.handleGlobal;
    // The loop resolves names through OwnModule::lookUp rather than GetProcAddress.
    GameLogicLoop loop(site, kTick, OwnModule::lookUp);
    checkPace(checks, loop, Pace::OneFrame, "without a debug module, one frame a tick");
    checks.check(!loop.status().debugModule && OwnModule::reportedFrames() == 0,
                 "no module, no frame reported");

    // The loop thread reads the global while the scenario writes it, so the write goes through
    // atomic_ref.
    std::atomic_ref(handleGlobal).store(OwnModule::handle());
    checkPace(checks, loop, Pace::OneFrame, "with a module that lets it go on");
    checks.check(loop.status().debugModule, "the loop took up the module once the handle was set");
    OwnModule::g_paused = true;
    checkPace(checks, loop, Pace::Held, "CanAppContinue false holds every frame");
    OwnModule::g_paused = false;
    OwnModule::g_fast = true;
    checkPace(checks, loop, Pace::Fast, "RunAppFast true runs several frames a tick");
    // Pausing while fast is still set checks that CanAppContinue outranks RunAppFast.
    OwnModule::g_paused = true;
    checkPace(checks, loop, Pace::Held, "CanAppContinue false holds even while RunAppFast is true");
    // The last reported frame must equal the loop's own frame number, so no frame was skipped or
    // repeated while held.
    const GameLogicStatus held = loop.status();
    checks.check(held.frame > 1 && OwnModule::reportedEachFrameUpTo(held.frame),
                 "SetFrameNumber got every frame up to " + std::to_string(held.frame) +
                     ", once each and in order");

    // With the handle null again, no new frame may reach SetFrameNumber, so the recorded list
    // still ends at held.frame.
    std::atomic_ref(handleGlobal).store(nullptr);
    checkPace(checks, loop, Pace::OneFrame, "once the handle is null again, the loop runs alone");
    checks.check(!loop.status().debugModule && OwnModule::reportedEachFrameUpTo(held.frame),
                 "and reports no frame");
    return checks.exitCode();
}

// Lines each game of the Output log's shared-file scenario writes.
constexpr int kLinesPerGame = 200;

// An earlier game, then two at the same time, all naming one Output log file: every game's
// lines stay, each after a start line of its own, whole and in order.
int outputLogSharedByGames(ScenarioChecks& checks) {
    const auto dll = freshPluginCopy("output_log_shared_by_games");
    const auto file = dll.parent_path() / "output.log";
    // Each child gets the flag, the quoted plug-in and log paths, then its game name.
    const std::wstring child =
        L"--output-log-child \"" + dll.wstring() + L"\" \"" + file.wstring() + L"\" ";
    // The earlier game must end before the two others start, so its lines come first in the file.
    checks.check(runSelf(child + L"earlier") == 0, "an earlier game wrote its lines and ended");
    checks.check(runSelvesAtOnce({child + L"first", child + L"second"}, kHangLimit) ==
                     std::vector<int>{0, 0},
                 "then two games wrote theirs at the same time");

    // A line such as "[Game] first 12" counts only when its number equals the lines already
    // counted for "[Game] first", so a torn or out-of-order line goes to others.
    std::map<std::string, int> lines;  // each game's lines, found in its order
    std::set<std::string> starts;
    int others = 0;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        // Without a space, rfind gives npos and game is the whole line.
        const std::size_t space = line.rfind(' ');
        const std::string game = line.substr(0, space);
        // The set keeps distinct start lines only, so three games need three different ones.
        if (line.starts_with("==== 游戏启动 ")) {
            starts.insert(line);
        } else if (space != std::string::npos &&
                   line.substr(space + 1) == std::to_string(lines[game])) {
            ++lines[game];
        } else {
            ++others;
            std::printf("  unexpected: %s\n", line.c_str());
        }
    }
    checks.check(starts.size() == 3, "three start lines, one for each game");
    const std::map<std::string, int> expected = {{"[Game] earlier", kLinesPerGame},
                                                 {"[Game] first", kLinesPerGame},
                                                 {"[Game] second", kLinesPerGame}};
    checks.check(lines == expected && others == 0,
                 "every line of each game is there, whole and in its order");
    return checks.exitCode();
}

}  // namespace

// Needs the debug module within two ticks, then sends lines "<game> 0" to "<game> 199" and stops
// at the first call the game thread did not make; the exit code is 0 only when all were sent.
int runOutputLogChild(const std::filesystem::path& dll, const std::filesystem::path& file,
                      const std::wstring& game) {
    const DebugModuleCallSite site = placeDebugModuleCallSite(DebugModuleBuild::A);
    const std::string customData = customDataWithOutputLog(file);
    bool held = runPlugin(dll, customData.c_str()).result;
    GameLogicLoop loop(site, kTick);
    held = held && loop.waitForTicks(2) && loop.status().debugModule;
    // Copies each wide unit into one char.
    const std::string name(game.begin(), game.end());  // ASCII
    for (int line = 0; held && line < kLinesPerGame; ++line) {
        held = loop.call(GameDebugCall::AppendMessage, name + " " + std::to_string(line));
    }
    return endProcess(held ? 0 : 1);
}

const std::vector<Scenario>& logicScenarios() {
    // Built once on first call; each name is also the folder name its scenario passes to
    // startPlugin or freshPluginCopy.
    static const std::vector<Scenario> scenarios = {
        {"logic_pause_and_messages", pauseAndMessages},
        {"logic_build_b", buildB},
        {"logic_unknown_build", unknownBuild},
        {"logic_debug_look_ups", debugLookUps},
        {"logic_loop_rules", loopRules},
        {"output_log_shared_by_games", outputLogSharedByGames},
    };
    return scenarios;
}

}  // namespace HostGame
