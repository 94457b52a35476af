#include "bridge/replace_file.h"

#include "bridge/wide_path.h"

#include <boost/format.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

namespace Tovek::KV9Lua {

namespace fs = std::filesystem;

namespace {

// A name of its own for each call, so that two processes replacing the same file at once
// never write into one temporary file: the target's name, a dot, 16 lower-case hexadecimal
// digits and ".tmp".
fs::path temporaryBeside(const fs::path& target) {
    std::random_device random;
    const uint64_t tag = uint64_t{random()} << 32 | random();
    fs::path temporary = target;
    temporary += (boost::format(".%016x.tmp") % tag).str();
    return temporary;
}

constexpr std::size_t kTagDigits = 16;

// Whether the file bears a name that temporaryBeside gives for the target.
bool isTemporaryOf(const fs::path& file, const fs::path& target) {
    const std::u8string name = file.filename().u8string();
    const std::u8string prefix = target.filename().u8string() + u8".";
    const std::u8string suffix = u8".tmp";
    if (name.size() != prefix.size() + kTagDigits + suffix.size()) return false;
    if (!name.starts_with(prefix) || !name.ends_with(suffix)) return false;
    const auto tag = std::u8string_view(name).substr(prefix.size(), kTagDigits);
    return std::all_of(tag.begin(), tag.end(), [](char8_t c) {
        return (c >= u8'0' && c <= u8'9') || (c >= u8'a' && c <= u8'f');
    });
}

// A killed process leaves its temporary file behind. A live writer, of this process or another,
// keeps its own only for the moment of one save, so one this old is taken as left behind: a
// writer paused that long only fails its own save, and on Windows a file that its writer still
// holds open cannot be removed anyway.
constexpr auto kStaleTemporaryAge = std::chrono::minutes(10);

// Best effort: what cannot be listed or removed stays.
void removeStaleTemporaries(const fs::path& target) {
    std::error_code error;
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    fs::directory_iterator entries(folder, error);
    const fs::directory_iterator end;
    const auto now = fs::file_time_type::clock::now();
    for (; !error && entries != end; entries.increment(error)) {
        const fs::directory_entry& entry = *entries;
        if (!isTemporaryOf(entry.path(), target)) continue;
        std::error_code ignored;
        if (!entry.is_regular_file(ignored)) continue;
        const auto written = entry.last_write_time(ignored);
        if (ignored || now - written < kStaleTemporaryAge) continue;
        fs::remove(entry.path(), ignored);
    }
}

// What the last failed call left in errno, after a colon; nothing when it left none.
std::string reason(int error) {
    return error != 0 ? ": " + std::generic_category().message(error) : std::string();
}

void writeWhole(const fs::path& temporary, std::filebuf& file, std::string_view text) {
    errno = 0;
    const auto size = static_cast<std::streamsize>(text.size());
    const bool written = file.sputn(text.data(), size) == size && file.pubsync() == 0;
    // Closing writes what is left and can fail as well.
    if (file.close() != nullptr && written) return;
    throw std::runtime_error("cannot write " + utf8FromPath(temporary) + reason(errno));
}

// On Windows a file that another process has open cannot be replaced; another start-up of
// the game reading it holds it for a moment, so the rename is tried a few times.
void renameOver(const fs::path& temporary, const fs::path& target) {
    constexpr int kAttempts = 20;
    constexpr std::chrono::milliseconds kPause{25};
    std::error_code error;
    for (int attempt = 1;; ++attempt) {
        fs::rename(temporary, target, error);
        if (!error || attempt == kAttempts) break;
        std::this_thread::sleep_for(kPause);
    }
    if (error) {
        throw std::runtime_error("cannot replace " + utf8FromPath(target) + ": " + error.message());
    }
}

}  // namespace

void replaceFileContents(const fs::path& target, std::string_view text) {
    removeStaleTemporaries(target);
    const fs::path temporary = temporaryBeside(target);
    std::filebuf file;
    errno = 0;
    if (file.open(temporary, std::ios::out | std::ios::trunc | std::ios::binary) == nullptr) {
        throw std::runtime_error("cannot create " + utf8FromPath(temporary) + reason(errno));
    }
    try {
        writeWhole(temporary, file, text);
        renameOver(temporary, target);
    } catch (...) {
        file.close();
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
}

}  // namespace Tovek::KV9Lua
