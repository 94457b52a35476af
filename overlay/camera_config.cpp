#include "overlay/camera_config.h"

#include "bridge/replace_file.h"
#include "bridge/wide_path.h"
#include "overlay/camera_profile.h"
#include "overlay/config_kept_copy.h"
#include "overlay/config_load_changes.h"
#include "overlay/file_save_lock.h"
#include "overlay/hotkey_letters.h"
#include "overlay/nul_padded_text.h"
#include "overlay/output_log.h"

#include <boost/dll/runtime_symbol_info.hpp>
#include <boost/locale/encoding_utf.hpp>
#include <boost/format.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <fstream>
#include <iomanip>
#include <limits>
#include <optional>
#include <ratio>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace Zo::KV9RudiVeruv {

using nlohmann::json;
using Tovek::KV9Lua::pathFromWide;
using Tovek::KV9Lua::wideFromPath;
namespace fs = std::filesystem;

std::wstring g_configPath;
std::string g_configStatusText;
std::string g_configStatusDetail;
ConfigFileRecord g_configFile;

namespace {

// Far beyond what the camera tool makes (a keyframe takes about 130 bytes, so this is some 60,000
// of them), and small enough that reading it fits beside a game that holds most of its address
// space: the load refuses a larger file before it reads it.
constexpr std::uintmax_t kMaxConfigBytes = 8 * 1024 * 1024;

// An ASCII letter in upper case; any other byte means no hotkey.
char hotkeyLetter(char byte) {
    if (byte >= 'a' && byte <= 'z') return static_cast<char>(byte - 'a' + 'A');
    if (byte >= 'A' && byte <= 'Z') return byte;
    return 0;
}

// The string's first byte as it stands, 0 for an empty string or a byte that is no whole
// character by itself.
void readHotkey(const json& config, const char* key, char& hotkey) {
    hotkey = hotkeyByte(config.at(key).get<std::string>().c_str()[0]);
}

// A file as the status lines show it: its canonical form where the file system gives one (a
// share may not), else as named; the long-path prefix "\\?\" (and "\\?\UNC\" for a share) is
// left out either way. Never throws.
std::string shownPath(const fs::path& file) {
    std::wstring text = wideFromPath(file);
    if (text.starts_with(LR"(\\?\UNC\)")) {
        text.replace(0, 8, LR"(\\)");
    } else if (text.starts_with(LR"(\\?\)")) {
        text.erase(0, 4);
    }
    std::error_code error;
    const fs::path canonical = fs::canonical(pathFromWide(text), error);
    if (!error) text = wideFromPath(canonical);
    return boost::locale::conv::utf_to_utf<char>(text);
}

std::string stampedNow(const char* text) {
    return formatTimestamp(std::chrono::system_clock::now()) + text;
}

constexpr const char* kHotkeyKeys[] = {"hotkeyAnimation", "hotkeyPause", "hotkeyDisplay"};

// What the user must know after a load that did not read the file, or changed what it read.
constexpr const char* kNotReadNotice =
    "\n配置文件没有读入；保存配置不会丢掉它：覆盖前先原样另存一份。";
constexpr const char* kChangedNotice =
    "\n读入时有改动；保存配置不会丢掉原文件：覆盖前先原样另存一份。";

// Each kind of change of the load: its short Output log line (the pane does not wrap) and the
// status detail's line, which names the first place.
struct ChangeReport {
    ChangedPlaces LoadChanges::*places;
    const char* logLine;
    const char* firstPlace;
};
constexpr ChangeReport kChangeReports[] = {
    {&LoadChanges::nulls, "加载配置：%1% 个 null 已按 0 读取", "第一个 null："},
    {&LoadChanges::beyondFloat, "加载配置：%1% 个数值超出范围，已按 0 读取",
     "第一个超出范围的数值："},
    {&LoadChanges::droppedKeyframes, "加载配置：%1% 个时间重复的动画坐标已舍弃",
     "第一个舍弃的动画坐标："},
    {&LoadChanges::cutTexts, "加载配置：%1% 段文字在 NUL 处截断", "第一段截断的文字："},
    {&LoadChanges::unknownMembers, "加载配置：%1% 个未知的键或元素已舍弃",
     "第一个舍弃的键或元素："},
    {&LoadChanges::hotkeys, "加载配置：%1% 个快捷键文字已改读", "第一个改读的快捷键："},
};

// Lines in the Output log and the status detail for what the load took otherwise than written.
void reportChanges(const LoadChanges& changes) {
    for (const ChangeReport& report : kChangeReports) {
        const ChangedPlaces& places = changes.*report.places;
        if (places.count == 0) continue;
        appendOutputLog((boost::format(report.logLine) % places.count).str());
        g_configStatusDetail += std::string("\n") + report.firstPlace + places.first;
    }
    if (changes.changed()) g_configStatusDetail += kChangedNotice;
}

// The save's detail line and its Output log line name why it kept the file's bytes.
const char* keptCopyText(KeptBecause why) {
    switch (why) {
    case KeptBecause::notRead: return "没有读入的原配置文件已原样另存为：";
    case KeptBecause::changedSinceRead: return "读入后又被改过的配置文件已原样另存为：";
    default: return "读入时有改动的原配置文件已原样另存为：";
    }
}

const char* keptCopyLogLine(KeptBecause why) {
    switch (why) {
    case KeptBecause::notRead: return "保存配置：没有读入的原文件已另存";
    case KeptBecause::changedSinceRead: return "保存配置：读入后被改过的原文件已另存";
    default: return "保存配置：读入时有改动的原文件已另存";
    }
}

std::string keptCopyNote() {
    if (g_configFile.keptCopy.empty()) return {};
    return std::string("\n") + keptCopyText(g_configFile.keptBecause) +
           shownPath(pathFromWide(g_configFile.keptCopy));
}

// The loader's reading of a text the save made must give back the very profiles it was made
// from, with nothing to repair; otherwise the save would lose them.
void checkReadsBack(const std::string& text, const std::vector<CameraProfile>& profiles) {
    json config = json::parse(text);
    const LoadChanges repaired = repairNumbers(config);
    if (repaired.nulls.count + repaired.beyondFloat.count != 0) {
        throw std::runtime_error("a value is not a finite number");
    }
    const auto readBack = config.at("cameraControls").get<std::vector<CameraProfile>>();
    for (const char* key : kHotkeyKeys) config.at(key).get<std::string>();
    const bool same = std::equal(readBack.begin(), readBack.end(), profiles.begin(),
                                 profiles.end(), [](const CameraProfile& a, const CameraProfile& b) {
                                     return sameSavedFields(a, b);
                                 });
    if (!same) throw std::runtime_error("the text does not read back as the profiles");
}

// The failure of a file operation, with the reason the C runtime left in errno.
[[noreturn]] void throwFileError(int errorNumber, const std::string& what) {
    throw std::system_error(errorNumber != 0 ? errorNumber : EIO, std::generic_category(), what);
}

// The file's bytes; none when there is no file. A file that is there but cannot be opened
// (another program holds it, it may not be read) throws, and so does one above `limit` bytes,
// before it is read: only a missing file is a first run.
std::optional<std::string> readIfPresent(const fs::path& file, std::uintmax_t limit) {
    std::error_code ignored;
    if (fs::is_directory(file, ignored)) throwFileError(EISDIR, "cannot open " + shownPath(file));
    errno = 0;
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        const int openError = errno;
        if (fs::status(file, ignored).type() == fs::file_type::not_found) return std::nullopt;
        throwFileError(openError, "cannot open " + shownPath(file));
    }
    stream.seekg(0, std::ios::end);
    const std::streamoff size = stream.tellg();
    if (size < 0) throwFileError(errno, "cannot read " + shownPath(file));
    if (static_cast<std::uintmax_t>(size) > limit) {
        throw std::runtime_error((boost::format("%1% holds %2% bytes; a configuration file "
                                                "may hold at most %3%") %
                                  shownPath(file) % size % limit)
                                     .str());
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    stream.seekg(0);
    stream.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!stream) throwFileError(errno, "cannot read " + shownPath(file));
    return bytes;
}

// Before a save replaces the file, bytes it may not simply replace go to a copy beside it.
// Another game process saving the same file waits meanwhile (the caller holds the lock).
void keepPresentBytes(const fs::path& file) {
    std::optional<std::string> present =
        readIfPresent(file, std::numeric_limits<std::uintmax_t>::max());
    const KeptBecause why = whyKeep(g_configFile, present);
    if (why == KeptBecause::nothing) return;
    const fs::path copy = keepBeside(file, why, *present);
    g_configFile = {ConfigFileSeen::keptBeside, std::move(present), wideFromPath(copy), why};
    appendOutputLog(keptCopyLogLine(why));
}

// The load up to its status lines; every failure throws. No file at all is not a failure.
void readConfigFile(const ModulePathLookup& modulePath) {
    buildConfigPath(modulePath());
    g_currentProfileIndex = 0;
    // What the save will judge is the plug-in's own file: its bytes are kept, the fallback's not.
    g_configFile.bytes = readIfPresent(pathFromWide(g_configPath), kMaxConfigBytes);
    std::optional<std::string> fallbackBytes;
    if (!g_configFile.bytes) {
        g_configFile.seen = ConfigFileSeen::absent;
        fs::path fallback = pathFromWide(setConfigPath(wideFromPath(modulePath())));
        fallback.remove_filename();
        fallback /= defaultConfigFileName();
        setConfigPath(wideFromPath(fallback));
        fallbackBytes = readIfPresent(fallback, kMaxConfigBytes);
        if (!fallbackBytes) {
            g_cameraProfiles.resize(1);  // first run: one default profile and no status
            return;
        }
    }
    json config = json::parse(g_configFile.bytes ? *g_configFile.bytes : *fallbackBytes);
    LoadChanges changes = repairNumbers(config);
    g_cameraProfiles = config.at("cameraControls").get<std::vector<CameraProfile>>();
    readHotkey(config, kHotkeyKeys[0], g_hotkeyAnimation);
    readHotkey(config, kHotkeyKeys[1], g_hotkeyPause);
    readHotkey(config, kHotkeyKeys[2], g_hotkeyDisplay);
    for (char* hotkey : {&g_hotkeyAnimation, &g_hotkeyPause, &g_hotkeyDisplay}) {
        *hotkey = hotkeyLetter(*hotkey);
    }
    findReaderChanges(config, changes);
    if (g_configFile.seen != ConfigFileSeen::absent) {
        g_configFile.seen =
            changes.changed() ? ConfigFileSeen::readWithChanges : ConfigFileSeen::readWhole;
    }
    g_configStatusDetail = shownPath(pathFromWide(g_configPath));
    g_configStatusText = stampedNow(" 已加载配置文件：");
    reportChanges(changes);
}

void loadFailed(const std::string& status) {
    g_cameraProfiles.resize(1);  // keeps a profile already read from the file
    g_configStatusText = status + kNotReadNotice;
}

// The save after the module's path is known; every failure throws.
void writeConfigFile() {
    json config = json::object();
    if (static_cast<uint32_t>(g_currentProfileIndex) >= g_cameraProfiles.size()) {
        g_currentProfileIndex = static_cast<int32_t>(g_cameraProfiles.size());
        g_cameraProfiles.emplace_back();
    }
    g_cameraProfiles[static_cast<std::size_t>(g_currentProfileIndex)] = g_currentProfile;
    for (CameraProfile& profile : g_cameraProfiles) {
        cutAtNul(profile.description);
        for (auto& keyframe : profile.animations) cutAtNul(keyframe.second.label);
    }
    config["cameraControls"] = g_cameraProfiles;
    config[kHotkeyKeys[0]] = std::string(1, g_hotkeyAnimation);
    config[kHotkeyKeys[1]] = std::string(1, g_hotkeyPause);
    config[kHotkeyKeys[2]] = std::string(1, g_hotkeyDisplay);

    // The whole text before any file is touched (text that is not UTF-8 throws here). The one
    // line ends in CR LF on every platform, as a Windows text-mode stream writes it.
    std::string text = config.dump() + "\r\n";
    config = json();
    checkReadsBack(text, g_cameraProfiles);
    const fs::path file = pathFromWide(g_configPath);
    {
        const FileSaveLock lock(file);
        keepPresentBytes(file);
        Tovek::KV9Lua::replaceFileContents(file, text);
    }
    g_configFile.seen = ConfigFileSeen::written;
    g_configFile.bytes = std::move(text);
    g_configStatusDetail = shownPath(file) + keptCopyNote();
    g_configStatusText = stampedNow(" 已保存配置文件：");
}

// The detail line of a failed save says which file was not written and why.
void saveFailed(const std::string& file, const std::string& reason) {
    g_configStatusText = "保存配置出错";
    g_configStatusDetail = "未写入" + file + (reason.empty() ? "" : "：" + reason) + keptCopyNote();
}

}  // namespace

std::filesystem::path pluginModulePath() { return boost::dll::this_line_location(); }

void buildConfigPath(const std::filesystem::path& modulePath) {
    g_configPath = wideFromPath(modulePath) + L".camera_config.txt";
}

std::wstring& setConfigPath(const std::wstring& path) {
    g_configPath = path;
    return g_configPath;
}

std::wstring defaultConfigFileName() { return L"Orrin.dll.camera_config.txt"; }

std::string formatTimestamp(std::chrono::system_clock::time_point when) {
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
    const std::chrono::hh_mm_ss<Ticks> time(std::chrono::floor<Ticks>(when) -
                                            std::chrono::floor<std::chrono::days>(when));
    std::ostringstream text;
    text.exceptions(std::ios::failbit | std::ios::badbit);
    text << std::setfill('0') << std::setw(2) << time.hours().count() << ':' << std::setw(2)
         << time.minutes().count() << ':' << std::setw(2) << time.seconds().count() << '.'
         << std::setw(7) << time.subseconds().count();
    return text.str();
}

void loadCameraConfig(const ModulePathLookup& modulePath) {
    g_configFile = ConfigFileRecord{};
    try {
        readConfigFile(modulePath);
    } catch (const std::exception& error) {
        loadFailed(std::string("加载配置出错：") + error.what());
    } catch (...) {
        loadFailed("加载配置出错");
    }
    // A file with no profiles still leaves one to work on.
    if (g_cameraProfiles.empty()) g_cameraProfiles.resize(1);
    g_currentProfile = g_cameraProfiles[0];
}

void saveCameraConfig(const ModulePathLookup& modulePath) {
    std::string file = "配置文件";  // until the module's path is known
    try {
        buildConfigPath(modulePath());  // also after a load from the fallback file
        file = " " + shownPath(pathFromWide(g_configPath));
        writeConfigFile();
    } catch (const std::exception& error) {
        saveFailed(file, error.what());
    } catch (...) {
        saveFailed(file, {});
    }
}

}  // namespace Zo::KV9RudiVeruv
