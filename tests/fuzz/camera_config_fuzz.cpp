// The camera configuration file, loaded as the first overlay frame loads it, saved again and
// loaded once more. Neither may let anything out, the load always leaves a profile to work on,
// whatever a load gave saves, and the second load gives the same profiles as the first. A load
// that was whole saves what the input said (each number as the float it reads as, null as 0);
// a file the first load did not read whole is kept, byte for byte, beside the one the save wrote.

#include "overlay/camera_config.h"
#include "overlay/camera_profile.h"
#include "overlay/config_kept_copy.h"
#include "overlay/output_log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

using namespace Zo::KV9RudiVeruv;
namespace fs = std::filesystem;

namespace {

// A plug-in module of this process's own, in a folder of its own that goes when the process
// ends.
class ModuleFolder {
public:
    ModuleFolder() {
        std::string folder = (fs::temp_directory_path() / "vellox-camera-fuzz-XXXXXX").string();
        if (mkdtemp(folder.data()) == nullptr) std::abort();
        m_folder = folder;
    }
    ~ModuleFolder() {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    ModuleFolder(const ModuleFolder&) = delete;
    ModuleFolder& operator=(const ModuleFolder&) = delete;

    fs::path module() const { return m_folder / "Vellox.dll"; }

private:
    fs::path m_folder;
};

const fs::path& modulePath() {
    static const ModuleFolder folder;
    static const fs::path path = folder.module();
    return path;
}

std::string readBytes(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

using nlohmann::json;

// A value where a float belongs, as the load reads it.
float readAsFloat(const json& value) { return value.is_null() ? 0.0f : value.get<float>(); }

// `saved`, as the save wrote it, says what `input` says: floats as the reader takes them.
bool sameAsRead(const json& input, const json& saved) {
    if (saved.is_number()) {
        if (!input.is_null() && !input.is_number() && !input.is_boolean()) return false;
        const float read = readAsFloat(input);
        return std::bit_cast<uint32_t>(read) == std::bit_cast<uint32_t>(saved.get<float>());
    }
    if (saved.is_object()) {
        if (!input.is_object() || input.size() != saved.size()) return false;
        for (const auto& member : saved.items()) {
            const auto inInput = input.find(member.key());
            if (inInput == input.end() || !sameAsRead(*inInput, member.value())) return false;
        }
        return true;
    }
    if (saved.is_array()) {
        if (!input.is_array() || input.size() != saved.size()) return false;
        for (std::size_t i = 0; i < saved.size(); ++i) {
            if (!sameAsRead(input[i], saved[i])) return false;
        }
        return true;
    }
    return input == saved;
}

// The input as the save writes what the load made of it: keyframes in the order of their times,
// an empty profile list as the one default profile the load gave to work on, hotkeys as letters
// in upper case and no hotkey as NUL.
json asSaved(json input) {
    json& profiles = input.at("cameraControls");
    if (profiles.empty()) profiles.push_back(CameraProfile{});
    for (json& profile : profiles) {
        json& keyframes = profile.at("animations");
        std::stable_sort(keyframes.begin(), keyframes.end(), [](const json& a, const json& b) {
            return readAsFloat(a.at(0)) < readAsFloat(b.at(0));
        });
    }
    for (const char* key : {"hotkeyAnimation", "hotkeyPause", "hotkeyDisplay"}) {
        std::string& text = input.at(key).get_ref<std::string&>();
        if (text.empty()) text = std::string(1, '\0');
        if (text.size() == 1 && text[0] >= 'a' && text[0] <= 'z') text[0] -= 'a' - 'A';
    }
    return input;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const ModulePathLookup lookup = [] { return modulePath(); };
    const fs::path file = modulePath().string() + ".camera_config.txt";
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << input;
    g_cameraProfiles.clear();
    loadCameraConfig(lookup);
    if (g_cameraProfiles.empty()) __builtin_trap();
    const ConfigFileSeen seen = g_configFile.seen;
    const bool loaded = g_configStatusText.rfind("加载配置出错", 0) != 0;
    if (loaded == (seen == ConfigFileSeen::notRead)) __builtin_trap();
    const std::vector<CameraProfile> profiles = g_cameraProfiles;
    saveCameraConfig(lookup);
    if (g_configStatusText == "保存配置出错") __builtin_trap();
    const fs::path keptCopy = file.string() + (seen == ConfigFileSeen::notRead
                                                   ? ".unreadable-1"
                                                   : ".read-with-changes-1");
    if (seen == ConfigFileSeen::readWhole) {
        if (fs::exists(keptCopy)) __builtin_trap();
        const json saved = json::parse(readBytes(file));
        if (!sameAsRead(asSaved(json::parse(input)), saved)) __builtin_trap();
    } else {
        if (readBytes(keptCopy) != input) __builtin_trap();
        fs::remove(keptCopy);
    }
    g_cameraProfiles.clear();
    loadCameraConfig(lookup);
    const bool same = std::equal(profiles.begin(), profiles.end(), g_cameraProfiles.begin(),
                                 g_cameraProfiles.end(),
                                 [](const CameraProfile& a, const CameraProfile& b) {
                                     return sameSavedFields(a, b);
                                 });
    if (!same) __builtin_trap();
    g_outputLog.clear();  // the lines of values read as 0 and of kept copies
    return 0;
}
