#include "hostgame/scenarios/camera_config_scenarios.h"

#include "hostgame/game/frame_image.h"
#include "hostgame/scenarios/overlay_game.h"
#include "hostgame/scenarios/tool_window_layout.h"
#include "overlay/camera_config.h"
#include "overlay/camera_profile.h"
#include "overlay/config_kept_copy.h"
#include "rudiveruv/rudiveruv_state.h"

#include <windows.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

namespace HostGame {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string readBytes(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// What the stand-alone module's file holds: one profile with two keyframes and an event.
json orrinConfig() {
    const auto point = [](float x, const char* label) {
        return json{{"x", x}, {"y", 20.0f}, {"z", 30.0f}, {"r1", 0.5f}, {"r2", 45.0f},
                    {"r3", 0.0f}, {"label", label}};
    };
    const json profile = {
        {"description", "从 Orrin 来的配置"},
        {"animations", json::array({json::array({0.5f, point(10.0f, "起点")}),
                                    json::array({2.0f, point(-10.0f, "终点")})})},
        {"timedEvents", json::array({{{"gameTime", -1.0f},
                                      {"relativeTime", 1.5f},
                                      {"willSwitchPause", true},
                                      {"willSwitchAnimation", false}}})}};
    return {{"cameraControls", json::array({profile})},
            {"hotkeyAnimation", "A"},
            {"hotkeyPause", "O"},
            {"hotkeyDisplay", "P"}};
}

// The folder holds these files (and the plug-in, its Output log and the toolkit's settings), and
// nothing else.
bool onlyFiles(const fs::path& folder, const std::set<fs::path>& expected) {
    std::set<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const fs::path name = entry.path().filename();
        if (name != "Vellox.dll" && name != "output.log" && name.extension() != ".png") {
            found.insert(entry.path());
        }
    }
    if (found != expected) {
        for (const fs::path& file : found) std::printf("  found: %s\n", file.string().c_str());
    }
    return found == expected;
}

// The file as the save writes it: one line of JSON, then CR LF.
bool savedLine(const std::string& bytes, json& config) {
    if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0) return false;
    const std::string line = bytes.substr(0, bytes.size() - 2);
    if (line.find_first_of("\r\n") != std::string::npos) return false;
    config = json::parse(line, nullptr, false);
    return !config.is_discarded();
}

// The game's first frame reads the stand-alone module's file; "保存配置" writes the plug-in's
// own, a second save replaces it, and a save that cannot replace it (the file is held open)
// leaves it as it was.
int cameraConfigSaved(ScenarioChecks& checks) {
    try {
        writeToolWindowLayout(fs::current_path());
        OverlayGameOptions options;
        options.fonts = SystemFonts::MonospaceAndChinese;
        OverlayGame game(checks, "tool_windows_camera_config", options);
        if (!game.started()) return checks.exitCode();
        const fs::path fallback = game.folder() / "Orrin.dll.camera_config.txt";
        const fs::path primary = game.folder() / "Vellox.dll.camera_config.txt";
        const std::string fallbackText = orrinConfig().dump(2);
        std::ofstream(fallback, std::ios::binary) << fallbackText;
        checks.check(!fs::exists(primary), "the plug-in has no configuration file of its own");

        game.startGameLuaState();  // camera control needs time pause allowed
        for (int i = 0; i < 3; ++i) game.device().drawFrame(kGameColor);
        GameMouse mouse(game.device());
        mouse.click(kCameraControlSwitch);
        const FrameResults shown = game.device().drawFrame(kGameColor, true);
        if (shown.image) writePng(game.folder() / "1-camera-control.png", *shown.image);
        mouse.click(kSaveConfig);

        json saved;
        checks.check(savedLine(readBytes(primary), saved),
                     "保存配置 wrote the plug-in's own file, one line ending in CR LF");
        const json expected = orrinConfig();
        checks.check(saved == expected,
                     "it holds the profile, keyframes, event and hotkeys read from " +
                         fallback.filename().string());
        checks.check(readBytes(fallback) == fallbackText,
                     "the stand-alone module's file is untouched");

        mouse.click(kNewProfile);
        mouse.click(kSaveConfig);
        json replaced;
        const bool twoProfiles = savedLine(readBytes(primary), replaced) &&
                                 replaced.at("cameraControls").size() == 2 &&
                                 replaced.at("cameraControls").at(0) == expected.at("cameraControls").at(0);
        checks.check(twoProfiles, "a second save after 新配置 replaced the file: two profiles");
        checks.check(onlyFiles(game.folder(), {primary, fallback}),
                     "nothing else is left beside it: the plug-in wrote the file it read");

        // Open as an editor may hold it, without sharing its deletion: no rename can replace it.
        const std::string before = readBytes(primary);
        const HANDLE held = CreateFileW(primary.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        checks.check(held != INVALID_HANDLE_VALUE, "the game holds the file open");
        mouse.click(kNewProfile);
        mouse.click(kSaveConfig);
        CloseHandle(held);
        checks.check(readBytes(primary) == before,
                     "a save that cannot replace the file held open leaves it whole");
        checks.check(onlyFiles(game.folder(), {primary, fallback}),
                     "and removes its temporary file");
        checkOutputLog(checks, game.outputLog(), {});
        return checks.exitCode();
    } catch (const std::exception& error) {
        checks.check(false, std::string("the game ran: ") + error.what());
        return checks.exitCode();
    }
}

// A camera man's file of three profiles, as "保存配置" writes one.
std::string threeProfiles() {
    json config = orrinConfig();
    json second = config.at("cameraControls").at(0);
    second["description"] = "第二个镜头";
    json third = second;
    third["description"] = "终场";
    config["cameraControls"].push_back(second);
    config["cameraControls"].push_back(third);
    return config.dump() + "\r\n";
}

// What a scenario's first frame makes of the file, and what the saves then keep.
struct FileKept {
    const char* copySuffix;              // of the one copy kept
    std::vector<std::string> outputLog;  // the Output log's lines, the load's and the save's
};

// A file the load could not read; made afresh for each call, since a global with heap
// pointers would sit among the game's data and change the code checks of the plug-in's cache.
FileKept notRead() { return {".unreadable-1", {"保存配置：没有读入的原文件已另存"}}; }

// The plug-in's configuration file holds `bytes`, which its first frame cannot read whole (the
// file is broken, or another program holds it while `held`, or the load changes what it reads);
// camera control is switched on and "保存配置" pressed twice. The bytes stay beside the file, in
// one copy that its name and the Output log tell.
int configNotReadIsKept(ScenarioChecks& checks, const char* scenario, const std::string& bytes,
                        bool held, const FileKept& kept = notRead()) {
    try {
        writeToolWindowLayout(fs::current_path());
        OverlayGameOptions options;
        options.fonts = SystemFonts::MonospaceAndChinese;
        OverlayGame game(checks, scenario, options);
        if (!game.started()) return checks.exitCode();
        const fs::path primary = game.folder() / "Vellox.dll.camera_config.txt";
        const fs::path copy = game.folder() / ("Vellox.dll.camera_config.txt" +
                                               std::string(kept.copySuffix));
        std::ofstream(primary, std::ios::binary) << bytes;

        // Open as a program that shares nothing while it works on the file.
        HANDLE holder = INVALID_HANDLE_VALUE;
        if (held) {
            holder = CreateFileW(primary.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
            checks.check(holder != INVALID_HANDLE_VALUE, "another program holds the file");
        }
        game.startGameLuaState();  // camera control needs time pause allowed
        for (int i = 0; i < 3; ++i) game.device().drawFrame(kGameColor);
        if (held) CloseHandle(holder);  // and lets it go

        GameMouse mouse(game.device());
        mouse.click(kCameraControlSwitch);
        const FrameResults failed = game.device().drawFrame(kGameColor, true);
        if (failed.image) writePng(game.folder() / "1-after-load.png", *failed.image);
        mouse.click(kSaveConfig);
        mouse.click(kSaveConfig);
        const FrameResults saved = game.device().drawFrame(kGameColor, true);
        if (saved.image) writePng(game.folder() / "2-saved-twice.png", *saved.image);

        json written;
        const bool notReadAtAll = std::string(kept.copySuffix) == notRead().copySuffix;
        const std::size_t profiles = notReadAtAll ? 1 : 3;
        checks.check(savedLine(readBytes(primary), written) &&
                         written.at("cameraControls").size() == profiles,
                     "保存配置 wrote the " + std::to_string(profiles) + " profiles the load left");
        checks.check(readBytes(copy) == bytes,
                     "the file's bytes are kept beside it in " + copy.filename().string());
        checks.check(onlyFiles(game.folder(), {primary, copy}),
                     "the second save made no second copy");
        checkOutputLog(checks, game.outputLog(), kept.outputLog);
        return checks.exitCode();
    } catch (const std::exception& error) {
        checks.check(false, std::string("the game ran: ") + error.what());
        return checks.exitCode();
    }
}

// One keyframe of the third profile lacks its "label".
int cameraConfigBrokenKept(ScenarioChecks& checks) {
    json config = json::parse(threeProfiles());
    config["cameraControls"][2]["animations"][0][1].erase("label");
    return configNotReadIsKept(checks, "tool_windows_camera_config_broken_kept",
                               config.dump() + "\r\n", false);
}

// A value typed by hand as a string where a number belongs.
int cameraConfigStringNumberKept(ScenarioChecks& checks) {
    json config = json::parse(threeProfiles());
    config["cameraControls"][1]["animations"][0][1]["x"] = "1.5";
    return configNotReadIsKept(checks, "tool_windows_camera_config_string_number_kept",
                               config.dump() + "\r\n", false);
}

// A file the load reads with changes: a keyframe repeating the time of the one before, a key the
// format does not know, and a null, which alone would be no change.
int cameraConfigReadWithChangesKept(ScenarioChecks& checks) {
    json config = json::parse(threeProfiles());
    json& keyframes = config["cameraControls"][2]["animations"];
    keyframes.push_back(keyframes[0]);
    keyframes[0][1]["x"] = nullptr;
    config["cameraControls"][1]["notes"] = "镜头要慢一点";
    return configNotReadIsKept(checks, "tool_windows_camera_config_read_with_changes_kept",
                               config.dump() + "\r\n", false,
                               {".read-with-changes-1",
                                {"加载配置：1 个 null 已按 0 读取",
                                 "加载配置：1 个时间重复的动画坐标已舍弃",
                                 "加载配置：1 个未知的键或元素已舍弃",
                                 "保存配置：读入时有改动的原文件已另存"}});
}

// A whole file, held with no sharing at the first frame.
int cameraConfigHeldKept(ScenarioChecks& checks) {
    return configNotReadIsKept(checks, "tool_windows_camera_config_held_kept", threeProfiles(),
                               true);
}

// --- Two games saving one file at once, killed at random moments ------------------------------

constexpr int kSavingRounds = 100;
constexpr int kSavesPerGame = 5;
// How long after both games have loaded the file they are killed, at most: about the time of
// their saves, so that kills land before, during and after them.
constexpr int kLongestKillDelayMs = 40;

fs::path saverModule(const fs::path& folder) { return folder / "Vellox.dll"; }
fs::path saverFile(const fs::path& folder) { return folder / "Vellox.dll.camera_config.txt"; }

std::wstring startedEventName(const std::wstring& game) {
    return L"Local\\vellox-config-saver-" + game;
}

// The profiles' descriptions in a configuration text; none when it is no configuration.
std::optional<std::set<std::string>> descriptionsIn(const std::string& bytes) {
    const json config = json::parse(bytes, nullptr, false);
    if (config.is_discarded() || !config.is_object() || !config.contains("cameraControls")) {
        return std::nullopt;
    }
    std::set<std::string> descriptions;
    for (const json& profile : config.at("cameraControls")) {
        descriptions.insert(profile.at("description").get<std::string>());
    }
    return descriptions;
}

// The lines each game wrote after a save it saw succeed; a line cut by the kill does not count.
std::vector<std::string> journaledSaves(const fs::path& folder) {
    std::vector<std::string> saves;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".journal") continue;
        const std::string bytes = readBytes(entry.path());
        std::size_t start = 0;
        for (std::size_t end; (end = bytes.find('\n', start)) != std::string::npos;
             start = end + 1) {
            saves.push_back(bytes.substr(start, end - start));
        }
    }
    return saves;
}

// One round's two games: both load the file, then each adds a profile and saves, five times;
// both are killed at a random moment. Returns how many were still running at the kill.
int killedWhileSaving(const fs::path& folder, int round, std::mt19937& random) {
    std::vector<HANDLE> started;
    std::vector<std::wstring> arguments;
    for (const wchar_t* game : {L"a", L"b"}) {
        const std::wstring name = std::to_wstring(round) + game;
        started.push_back(CreateEventW(nullptr, TRUE, FALSE, startedEventName(name).c_str()));
        arguments.push_back(L"--config-saver-child \"" + folder.wstring() + L"\" " + name);
    }
    std::vector<HANDLE> processes;
    for (const std::wstring& line : arguments) processes.push_back(startSelf(line));
    WaitForMultipleObjects(static_cast<DWORD>(started.size()), started.data(), TRUE,
                           static_cast<DWORD>(kHangLimit.count() * 1000));
    std::this_thread::sleep_for(std::chrono::milliseconds(
        std::uniform_int_distribution<int>(0, kLongestKillDelayMs)(random)));
    int running = 0;
    for (const HANDLE process : processes) {
        if (process == nullptr) continue;
        if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
            ++running;
            TerminateProcess(process, kEndedAtDeadline);
        }
        WaitForSingleObject(process, static_cast<DWORD>(kHangLimit.count() * 1000));
        CloseHandle(process);
    }
    for (const HANDLE event : started) CloseHandle(event);
    return running;
}

// Two game processes save the one file at once, again and again, and are killed at random
// moments, in 100 rounds. After every round the file loads whole; in the end every profile a
// game saw saved is in the file or in a copy a save kept beside it.
int cameraConfigTwoGamesKilled(ScenarioChecks& checks) {
    using namespace Zo::KV9RudiVeruv;
    const fs::path folder = fs::current_path() / "games";
    fs::create_directories(folder);
    std::mt19937 random(31);
    int loadedWhole = 0;
    int killedRunning = 0;
    for (int round = 1; round <= kSavingRounds; ++round) {
        killedRunning += killedWhileSaving(folder, round, random);
        std::lock_guard lock(g_stateMutex);
        g_cameraProfiles.clear();
        loadCameraConfig([&] { return saverModule(folder); });
        const bool whole = !fs::exists(saverFile(folder)) ||
                           (g_configFile.seen == ConfigFileSeen::readWhole &&
                            g_configStatusText.ends_with(" 已加载配置文件："));
        if (whole) {
            ++loadedWhole;
        } else {
            std::printf("  round %d: %s\n", round, g_configStatusText.c_str());
        }
    }
    checks.check(loadedWhole == kSavingRounds,
                 "the file loaded whole after " + std::to_string(loadedWhole) + " of " +
                     std::to_string(kSavingRounds) + " rounds");
    checks.check(killedRunning > 0, std::to_string(killedRunning) + " of " +
                                        std::to_string(2 * kSavingRounds) +
                                        " games were killed while they ran");

    std::set<std::string> kept = descriptionsIn(readBytes(saverFile(folder))).value_or(
        std::set<std::string>{});
    std::map<std::string, int> copies;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        for (const char* kind : {".unreadable-", ".changed-since-read-", ".read-with-changes-"}) {
            if (name.find(std::string(".txt") + kind) == std::string::npos) continue;
            ++copies[kind];
            const auto inCopy = descriptionsIn(readBytes(entry.path()));
            if (inCopy) kept.insert(inCopy->begin(), inCopy->end());
        }
    }
    const std::vector<std::string> saves = journaledSaves(folder);
    int lost = 0;
    for (const std::string& save : saves) {
        if (kept.count(save) == 0) {
            if (lost++ < 10) std::printf("  lost: %s\n", save.c_str());
        }
    }
    std::printf("  saves seen to succeed: %zu; copies kept: %d changed since read, %d not read, "
                "%d read with changes\n",
                saves.size(), copies[".changed-since-read-"], copies[".unreadable-"],
                copies[".read-with-changes-"]);
    checks.check(!saves.empty(), std::to_string(saves.size()) + " saves succeeded");
    checks.check(lost == 0, "every profile a game saved is in the file or in a kept copy (" +
                                std::to_string(lost) + " lost)");
    return checks.exitCode();
}

// --- A file just under the size limit while the game holds 1.3 GB ------------------------------

constexpr std::size_t kConfigLimit = 8 * 1024 * 1024;
constexpr std::size_t kHeldAddressSpace = 1'300'000'000;

// Profiles of 100 keyframes each, as the save writes them, up to just under the limit.
std::string configJustUnderTheLimit() {
    const std::string keyframeEnd =
        R"(,{"label":"","r1":0.0,"r2":0.0,"r3":0.0,"x":1.0,"y":2.0,"z":3.0}])";
    const std::string profileEnd = R"(],"description":"","timedEvents":[]})";
    const std::string end =
        R"(],"hotkeyAnimation":"\u0000","hotkeyDisplay":"P","hotkeyPause":"O"})" "\r\n";
    std::string text = R"({"cameraControls":[)";
    for (int profile = 0;; ++profile) {
        std::string next = (profile == 0 ? "" : ",") + std::string(R"({"animations":[)");
        for (int key = 0; key < 100; ++key) {
            next += (key == 0 ? "[" : ",[") + std::to_string(key) + ".0" + keyframeEnd;
        }
        next += profileEnd;
        if (text.size() + next.size() + end.size() > kConfigLimit) break;
        text += next;
    }
    return text + end;
}

// Address space taken as a game that holds most of it; given back when it goes.
class HeldAddressSpace {
public:
    explicit HeldAddressSpace(std::size_t bytes) {
        for (std::size_t chunk = 64 << 20; m_held < bytes && chunk >= (1 << 20);) {
            void* block = VirtualAlloc(nullptr, chunk, MEM_RESERVE, PAGE_NOACCESS);
            if (block == nullptr) {
                chunk /= 2;
                continue;
            }
            m_blocks.push_back(block);
            m_held += chunk;
        }
    }
    ~HeldAddressSpace() {
        for (void* block : m_blocks) VirtualFree(block, 0, MEM_RELEASE);
    }
    HeldAddressSpace(const HeldAddressSpace&) = delete;
    HeldAddressSpace& operator=(const HeldAddressSpace&) = delete;
    std::size_t held() const { return m_held; }

private:
    std::vector<void*> m_blocks;
    std::size_t m_held = 0;
};

// A configuration file just under the size limit, while the game holds 1.3 GB of its address
// space: the load reads it whole, so that the save writes the very same bytes and keeps no copy.
// Text just under the limit that parses to the most memory a byte can cost (nested arrays) fails
// its load, and the game goes on. The plug-in's code as the game links it, without the device:
// the stand-in's Direct3D on Mesa does not draw in what 1.3 GB leave of 2 GB.
int cameraConfigLargeUnderHeldMemory(ScenarioChecks& checks) {
    using namespace Zo::KV9RudiVeruv;
    const fs::path game = fs::current_path() / "game";
    const fs::path nested = fs::current_path() / "nested";
    fs::create_directories(game);
    fs::create_directories(nested);
    const fs::path primary = saverFile(game);
    const std::string bytes = configJustUnderTheLimit();
    std::ofstream(primary, std::ios::binary) << bytes;
    std::ofstream(saverFile(nested), std::ios::binary) << std::string(kConfigLimit, '[');
    checks.check(bytes.size() <= kConfigLimit && bytes.size() + 7000 > kConfigLimit,
                 "the file holds " + std::to_string(bytes.size()) + " bytes, just under " +
                     std::to_string(kConfigLimit));

    const HeldAddressSpace held(kHeldAddressSpace);
    checks.check(held.held() >= kHeldAddressSpace,
                 "the game holds " + std::to_string(held.held() >> 20) +
                     " MiB of its address space");
    std::lock_guard lock(g_stateMutex);
    g_cameraProfiles.clear();
    loadCameraConfig([&] { return saverModule(nested); });
    checks.check(g_configStatusText.starts_with("加载配置出错：[json.exception.parse_error"),
                 "8 MiB of nested arrays fail their load: " +
                     g_configStatusText.substr(0, g_configStatusText.find('\n')));

    g_cameraProfiles.clear();
    loadCameraConfig([&] { return saverModule(game); });
    std::size_t keyframes = 0;
    for (const CameraProfile& profile : g_cameraProfiles) keyframes += profile.animations.size();
    checks.check(g_configStatusText.ends_with(" 已加载配置文件：") &&
                     g_configFile.seen == ConfigFileSeen::readWhole,
                 "the file loaded whole: " + std::to_string(g_cameraProfiles.size()) +
                     " profiles, " + std::to_string(keyframes) + " keyframes");
    saveCameraConfig([&] { return saverModule(game); });
    checks.check(g_configStatusText.ends_with(" 已保存配置文件：") && readBytes(primary) == bytes,
                 "the save wrote the same bytes back: " +
                     g_configStatusDetail.substr(0, g_configStatusDetail.find('\n')));
    checks.check(onlyFiles(game, {primary}), "and kept no copy");
    return checks.exitCode();
}

}  // namespace

int runConfigSaverChild(const fs::path& folder, const std::wstring& game) {
    using namespace Zo::KV9RudiVeruv;
    const ModulePathLookup module = [&] { return saverModule(folder); };
    std::ofstream journal(folder / (fs::path(game).string() + ".journal"),
                          std::ios::app | std::ios::binary);
    std::lock_guard lock(g_stateMutex);
    loadCameraConfig(module);
    const HANDLE started = OpenEventW(EVENT_MODIFY_STATE, FALSE, startedEventName(game).c_str());
    if (started != nullptr) SetEvent(started);
    for (int save = 1; save <= kSavesPerGame; ++save) {
        CameraProfile profile;
        profile.description = fs::path(game).string() + " #" + std::to_string(save);
        g_cameraProfiles.push_back(profile);
        saveCameraConfig(module);
        if (g_configStatusText.ends_with(" 已保存配置文件：")) {
            journal << profile.description << '\n' << std::flush;
        } else {
            std::printf("%s: %s\n", profile.description.c_str(), g_configStatusDetail.c_str());
        }
    }
    return 0;
}

const std::vector<Scenario>& cameraConfigScenarios() {
    static const std::vector<Scenario> scenarios = {
        {"tool_windows_camera_config", cameraConfigSaved},
        {"tool_windows_camera_config_broken_kept", cameraConfigBrokenKept},
        {"tool_windows_camera_config_held_kept", cameraConfigHeldKept},
        {"tool_windows_camera_config_string_number_kept", cameraConfigStringNumberKept},
        {"tool_windows_camera_config_read_with_changes_kept", cameraConfigReadWithChangesKept},
        {"camera_config_large_held_memory", cameraConfigLargeUnderHeldMemory},
        {"camera_config_two_games_killed", cameraConfigTwoGamesKilled},
    };
    return scenarios;
}

}  // namespace HostGame
