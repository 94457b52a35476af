#pragma once

// The one rule of every save of the camera configuration file: the file is replaced without a
// copy only when its bytes are those that this process last read whole or wrote itself (or
// already kept). Any other bytes are first written to a copy beside it whose name says why,
// never over something already there.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Zo::KV9RudiVeruv {

// What this process last did with the file's bytes.
enum class ConfigFileSeen {
    notRead,          // the load could not open it, refused it or could not parse it
    absent,           // the load found no file
    readWhole,        // read with nothing changed but nulls read as 0
    readWithChanges,  // read, but a save would not give all of it back
    written,          // the last save wrote it
    keptBeside,       // a save kept these bytes in a copy and then could not replace them
};

// Why a save keeps the present bytes beside the file.
enum class KeptBecause { nothing, notRead, changedSinceRead, readWithChanges };

struct ConfigFileRecord {
    ConfigFileSeen seen = ConfigFileSeen::notRead;
    std::optional<std::string> bytes;  // what was seen; none when nothing was read
    std::wstring keptCopy;             // the last copy since the load, empty while none
    KeptBecause keptBecause = KeptBecause::nothing;
};

// Why the present bytes (none: there is no file) must be kept before a save replaces them.
KeptBecause whyKeep(const ConfigFileRecord& record, const std::optional<std::string>& present);

// `<file>.unreadable-N`, `<file>.changed-since-read-N` or `<file>.read-with-changes-N` with the
// lowest N under which nothing is yet (a file or a folder), written whole or not at all. Throws
// std::runtime_error, naming the copy and the reason, when it cannot be written.
std::filesystem::path keepBeside(const std::filesystem::path& file, KeptBecause why,
                                 std::string_view bytes);

}  // namespace Zo::KV9RudiVeruv
