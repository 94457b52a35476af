/*
 * Turns the configuration's "cache" key into a CacheLocation, then loads or saves the pointers
 * cache through it. readCacheConfig picks the alternative, and loadPointersCache and
 * savePointersCache each visit it with an Overloaded set of lambdas, one per alternative. Loading
 * turns any std::exception, a bad configuration included, into two log lines and an empty cache.
 * Saving logs only a failed write and lets configuration errors and an inline value throw.
 */
#include "bridge/cache_file.h"

#include "bridge/replace_file.h"
#include "bridge/wide_path.h"

#include <boost/dll/runtime_symbol_info.hpp>
#include <boost/locale/encoding_utf.hpp>

#include <fstream>
#include <stdexcept>
#include <string>

namespace Tovek::KV9Lua {

using nlohmann::json;

namespace {

// Joins several lambdas into one visitor for std::visit; the deduction guide below lets it be
// built from the lambdas alone.
template <typename... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
template <typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

// Another start-up of the game may read the file at the same moment: it is replaced whole. A
// file that cannot be written (a folder without rights, a file another program holds open)
// only costs the next start-up a fresh search, so the start-up goes on after saying why.
void writeCacheFile(const std::filesystem::path& path, const PointersCache& cache,
                    void (*log)(const char*)) {
    // Serialised outside the try, so an exception from toJson or dump leaves the function; only
    // the replacement's failure is logged and swallowed.
    const std::string text = cache.toJson().dump();
    try {
        replaceFileContents(path, text);
    } catch (const std::exception& error) {
        log("Failed to save pointers cache: ");
        log(error.what());
    }
}

}  // namespace

// Checked in order. No "cache" key gives the default file. {"cache": null} gives no file.
// {"cache": {"value": 3}} gives the inline 3. {"cache": {"value": null, "filePath": "x"}} gives
// the path x. {"cache": {"filePath": null}} gives no file. {"cache": 5}, or an object with neither
// key, throws "invalid config".
CacheLocation readCacheConfig(const json& config) {
    if (!config.contains("cache")) return CacheLocation{std::in_place_type<DefaultCacheFile>};
    const json& cache = config.at("cache");
    if (cache.is_null()) return CacheLocation{std::in_place_type<NoCacheFile>};
    if (cache.is_object()) {
        const auto value = cache.find("value");
        if (value != cache.end() && !value->is_null()) {
            return CacheLocation{std::in_place_type<json>, *value};
        }
    }
    if (!cache.is_object() || !cache.contains("filePath")) throw std::runtime_error("invalid config");
    const json& filePath = cache.at("filePath");
    if (filePath.is_null()) return CacheLocation{std::in_place_type<NoCacheFile>};
    // The UTF-8 string is widened before it becomes a path; a filePath that is not a string throws
    // from get.
    return CacheLocation{std::in_place_type<std::filesystem::path>,
                         pathFromWide(boost::locale::conv::utf_to_utf<wchar_t>(
                             filePath.get<std::string>()))};
}

std::filesystem::path defaultCachePath() {
    std::filesystem::path path = boost::dll::this_line_location();
    // For example, a module at plugin.dll gives plugin.dll.cache beside it.
    path.replace_extension(".dll.cache");
    return path;
}

PointersCache loadPointersCache(const json& config, void (*log)(const char*)) {
    try {
        return std::visit(
            Overloaded{
                [](const NoCacheFile&) { return PointersCache(); },
                [](const DefaultCacheFile&) {
                    std::ifstream stream(defaultCachePath());
                    if (!stream.good()) return PointersCache();  // first run: no file yet
                    // A file that exists but is not valid JSON throws here and ends in the catch
                    // below, like any other load failure.
                    return PointersCache::fromJson(json::parse(stream));
                },
                [](const std::filesystem::path& path) {
                    // Not tested first: a missing configured file shows as a parse error.
                    std::ifstream stream(path);
                    return PointersCache::fromJson(json::parse(stream));
                },
                [](const json& value) { return PointersCache::fromJson(value); },
            },
            readCacheConfig(config));
    } catch (const std::exception& error) {
        log("Failed to load pointers cache: ");
        log(error.what());
        return PointersCache();
    }
}

void savePointersCache(const json& config, const PointersCache& cache, void (*log)(const char*)) {
    std::visit(Overloaded{
                   [](const NoCacheFile&) {},
                   [&](const DefaultCacheFile&) { writeCacheFile(defaultCachePath(), cache, log); },
                   [&](const std::filesystem::path& path) { writeCacheFile(path, cache, log); },
                   [](const json&) {
                       throw std::runtime_error(
                           "serialization of PointersCache with no path provided is not "
                           "implemented yet");
                   },
               },
               readCacheConfig(config));
}

}  // namespace Tovek::KV9Lua
