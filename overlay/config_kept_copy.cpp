#include "overlay/config_kept_copy.h"

#include "bridge/replace_file.h"
#include "bridge/wide_path.h"

#include <stdexcept>
#include <system_error>

namespace Zo::KV9RudiVeruv {

using Tovek::KV9Lua::utf8FromPath;
namespace fs = std::filesystem;

KeptBecause whyKeep(const ConfigFileRecord& record, const std::optional<std::string>& present) {
    if (!present) return KeptBecause::nothing;
    if (record.bytes && *record.bytes == *present) {
        switch (record.seen) {
        case ConfigFileSeen::notRead: return KeptBecause::notRead;
        case ConfigFileSeen::readWithChanges: return KeptBecause::readWithChanges;
        default: return KeptBecause::nothing;
        }
    }
    // Bytes the load never had: a file it could not open, or one that changed since.
    if (record.seen == ConfigFileSeen::notRead && !record.bytes) return KeptBecause::notRead;
    return KeptBecause::changedSinceRead;
}

namespace {

const char* copySuffix(KeptBecause why) {
    switch (why) {
    case KeptBecause::notRead: return ".unreadable-";
    case KeptBecause::changedSinceRead: return ".changed-since-read-";
    default: return ".read-with-changes-";
    }
}

}  // namespace

fs::path keepBeside(const fs::path& file, KeptBecause why, std::string_view bytes) {
    for (int number = 1;; ++number) {
        fs::path copy = file;
        copy += copySuffix(why) + std::to_string(number);
        std::error_code error;
        const fs::file_type inTheWay = fs::symlink_status(copy, error).type();
        if (inTheWay == fs::file_type::none) {
            throw std::runtime_error("cannot look for " + utf8FromPath(copy) + ": " +
                                     error.message());
        }
        if (inTheWay != fs::file_type::not_found) continue;  // a file or a folder: next number
        // The shared writer: a copy that fails half-way (a full disk) leaves nothing behind, so
        // the next try takes the same number.
        Tovek::KV9Lua::replaceFileContents(copy, bytes);
        return copy;
    }
}

}  // namespace Zo::KV9RudiVeruv
