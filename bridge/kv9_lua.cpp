/*
 * Locates the game's Lua API functions and fills a KV9Lua with them. The base library's array
 * comes from cache id 0 when it still passes isBaseLibArray, and otherwise from
 * locateBaseLibEntries. Each of the array's records whose name has a finder then has its function
 * decoded, following its calls into the API functions it uses. pushcclosure comes from cache id 1
 * or from a byte-pattern search built from the array's address, and each fresh find is written
 * back to the cache. requireLocatedLuaFunctions afterwards turns a field still left null into a
 * named error.
 */
#include "bridge/kv9_lua.h"

#include "bridge/base_lib_locator.h"
#include "bridge/code_scan.h"
#include "bridge/pointers_cache.h"

#include <array>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace Tovek::KV9Lua {

namespace {

using Finder = std::function<void(unsigned int)>;
using ScanPrimitive = unsigned (*)(const ZydisDecoder&, unsigned);

// A field that is still 0 takes the value; an equal value is kept; any other one is an error.
template <typename F>
void assignField(F*& field, uint32_t found) {
    F* value = reinterpret_cast<F*>(found);
    if (field == nullptr) {
        field = value;
    } else if (field != value) {
        // For example, "next" and "sort" both yield settop: if their decodings disagree, the
        // start-up stops here rather than pick one.
        throw std::runtime_error("contradicting values");
    }
}

template <typename F>
Finder bindAssign(F*& field, const ZydisDecoder& decoder, ScanPrimitive primitive) {
    // The lambda keeps references to the field and the decoder, so a finder must not outlive api
    // and decoder; initialize calls them only while both exist.
    return [&field, &decoder, primitive](unsigned int function) {
        assignField(field, primitive(decoder, function));
    };
}

std::unordered_map<std::string, Finder> makeFinders(KV9Lua& api, const ZydisDecoder& decoder) {
    std::unordered_map<std::string, Finder> finders;
    finders["setglobal"] = bindAssign(api.setglobal, decoder, findLastCallBeforeRet);
    finders["dofile"] = bindAssign(api.gettop, decoder, findFirstCall);
    finders["type"] = bindAssign(api.pushstring, decoder, findLastCallBeforeRet);
    // The first function getglobal calls is decoded in turn: its first call gives tostring, and
    // its last call before returning gives strlen.
    finders["getglobal"] = [&api, &decoder](unsigned f) {
        const uint32_t checkString = findFirstCall(decoder, f);
        assignField(api.tostring, findFirstCall(decoder, checkString));
        assignField(api.strlen, findLastCallBeforeRet(decoder, checkString));
        assignField(api.getglobal, findLastCallBeforeRet(decoder, f));
    };
    finders["copytagmethods"] = [&api, &decoder](unsigned f) {
        // The first function copytagmethods calls is decoded for its own first call, which gives
        // tonumber.
        assignField(api.tonumber, findFirstCall(decoder, findFirstCall(decoder, f)));
        assignField(api.pushnumber, findLastCallBeforeRet(decoder, f));
    };
    finders["settag"] = [&api, &decoder](unsigned f) {
        assignField(api.pushvalue, findNthCall(decoder, f, 1, 0));
    };
    finders["assert"] = [&api, &decoder](unsigned f) {
        assignField(api.type, findFirstCall(decoder, findFirstCall(decoder, f)));
    };
    finders["next"] = [&api, &decoder](unsigned f) {
        assignField(api.settop, findNthCall(decoder, f, 1, 0));
        assignField(api.pushnil, findNthCall(decoder, f, 3, 1));
    };
    finders["sort"] = [&api, &decoder](unsigned f) {
        assignField(api.settop, findNthCall(decoder, f, 4, 0));
    };
    finders["foreach"] = [&api, &decoder](unsigned f) {
        assignField(api.pushnil, findNthCall(decoder, f, 2, 0));
    };
    return finders;
}

// A cached address is used only when it passes the test that found it: the file may be forged
// or damaged in a way its checksums cannot show. One that fails is dropped, so that the search
// runs as if it were missing.
template <typename Test>
uint32_t verifiedCacheEntry(PointersCache& cache, uint32_t id, Test passes) {
    const auto address = static_cast<uint32_t>(cache.find(id));
    // A missing entry (0) is returned as 0 without a test, and the caller then searches.
    if (address == 0 || passes(address)) return address;
    cache.set(id, 0);
    return 0;
}

}  // namespace

KV9Lua KV9Lua::initialize(PointersCache& cache) {
    KV9Lua api{};
    uint32_t baseLib = verifiedCacheEntry(cache, 0, [&cache](uint32_t array) {
        return isBaseLibArray(cache.module(), array);
    });
    if (baseLib == 0) {
        baseLib = locateBaseLibEntries();
        cache.set(0, baseLib);
    }
    api.baseLibEntries = reinterpret_cast<const LuaReg*>(baseLib);

    // The 33 records are copied out of the game's memory in one block, and only the copy is
    // walked.
    std::array<LuaReg, kBaseLibEntryCount> records;
    std::memcpy(records.data(), api.baseLibEntries, sizeof records);

    const ZydisDecoder decoder = makeLegacy32Decoder();
    const auto finders = makeFinders(api, decoder);
    for (const LuaReg& record : records) {
        const auto finder = finders.find(record.name);
        if (finder != finders.end()) {
            // Records whose name has no finder are skipped; the function's address is cut to 32
            // bits for the decoder.
            finder->second(static_cast<unsigned>(reinterpret_cast<uintptr_t>(record.func)));
        }
    }

    uint32_t pushcclosure = verifiedCacheEntry(cache, 1, [&cache](uint32_t function) {
        return isGameCode(cache.module(), function);
    });
    if (pushcclosure == 0) {
        // The pattern is these three fixed bytes followed by the base-library array's address in
        // its in-memory byte order, seven bytes in all.
        uint8_t pattern[7] = {0x6A, 0x21, 0x68};
        std::memcpy(pattern + 3, &baseLib, 4);
        pushcclosure = findLuaOpenlib(decoder, pattern, sizeof pattern);
        cache.set(1, pushcclosure);
    }
    api.pushcclosure = reinterpret_cast<decltype(api.pushcclosure)>(pushcclosure);
    return api;
}

void requireLocatedLuaFunctions(const KV9Lua& api) {
    const auto field = [](auto function) { return reinterpret_cast<const void*>(function); };
    // As makeFinders finds them; pushcclosure is never left at 0: its search throws instead.
    const struct {
        const void* function;
        const char* name;
        const char* foundThrough;
    } required[] = {
        {field(api.gettop), "lua_gettop", "\"dofile\""},
        {field(api.settop), "lua_settop", "\"next\" or \"sort\""},
        {field(api.tonumber), "lua_tonumber", "\"copytagmethods\""},
        {field(api.tostring), "lua_tostring", "\"getglobal\""},
        {field(api.strlen), "lua_strlen", "\"getglobal\""},
        {field(api.pushnil), "lua_pushnil", "\"next\" or \"foreach\""},
        {field(api.pushnumber), "lua_pushnumber", "\"copytagmethods\""},
        {field(api.pushstring), "lua_pushstring", "\"type\""},
        {field(api.pushvalue), "lua_pushvalue", "\"settag\""},
        {field(api.getglobal), "lua_getglobal", "\"getglobal\""},
        {field(api.type), "lua_type", "\"assert\""},
    };
    // The first null field in table order is the one reported. For example, a base library without
    // "copytagmethods", with gettop and settop found, throws "Cannot locate lua_tonumber: the
    // game's Lua base library has no "copytagmethods"". setglobal, pushcclosure and baseLibEntries
    // are not checked here.
    for (const auto& function : required) {
        if (function.function != nullptr) continue;
        throw std::runtime_error(std::string("Cannot locate ") + function.name +
                                 ": the game's Lua base library has no " + function.foundThrough);
    }
}

}  // namespace Tovek::KV9Lua
