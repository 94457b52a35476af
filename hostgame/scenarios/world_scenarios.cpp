/*
 * Tests the plug-in's game-object Lua library by calling it from scripts. Each scenario starts a
 * fresh copy of the plug-in with its custom data and builds a Session, which holds a world of one
 * edition and one Lua state. It then calls the library's globals and compares each result, as
 * text, together with the object-map lock counts that call caused. The checks share one Session in
 * a fixed order, and several of them change world globals and restore them before they return. A
 * child-process mode reports through its exit code which edition's objects the plug-in read.
 */
#include "hostgame/scenarios/world_scenarios.h"

#include "hostgame/scenarios/bridge_scenarios.h"
#include "hostgame/game/game_animation.h"
#include "hostgame/game/game_animation_chain.h"
#include "hostgame/game/game_scripts.h"
#include "hostgame/game/game_symbols.h"
#include "hostgame/game/game_world.h"
#include "hostgame/loader/plugin_loader.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace HostGame {

namespace {

// These are player names by player number. Index 0 holds non-ASCII text, including a character
// outside the Basic Multilingual Plane, and nameResult expects it back unchanged as UTF-8. No
// expected result uses index 2.
const char* const kPlayerNamesUtf8[] = {"Hjördís 北𝄞", "Erik", nullptr, "Ulf"};

// These are expected results in the text form that resultOf gives: a parenthesized list of the
// call's results, here nil followed by the message.
const std::string kNotInitialized = R"((nil, "Error: GameObjectHashMap not initialized"))";
const std::string kObjectsNull = R"((nil, "Error: GameObjects is null"))";
const std::string kNotFound = R"((nil, "Error: GameObjects not found"))";
const std::string kInvalidId = R"((nil, "Error: Invalid id argument"))";
const std::string kMustBeTable = R"((nil, "Invalid argument: must be table"))";
const std::string kInvalidUseId = R"((nil, "Invalid argument: invalid id"))";

// For example, "Erik" becomes ("Erik"), the form of a single string result.
std::string quoted(const std::string& text) { return "(\"" + text + "\")"; }

std::string nameResult(int player) { return quoted(kPlayerNamesUtf8[player]); }

// Keeps the low 32 bits of the pointer, so it matches the 32-bit addresses the results print.
uint32_t addressOf(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

std::string addressResult(const void* object) {
    char text[32];
    // Prints eight uppercase hex digits with zero padding, so an object at 0x1A2B gives
    // GameObject:00001A2B.
    std::snprintf(text, sizeof text, "GameObject:%08" PRIX32, addressOf(object));
    return quoted(text);
}

std::string playerPointerResult(uint32_t pointer) {
    char text[32];
    // Prints lowercase hex with no padding, so 0x1A2B gives PlayerPointer:1a2b even when it was
    // set from the mixed-case "1a2B".
    std::snprintf(text, sizeof text, "PlayerPointer:%" PRIx32, pointer);
    return quoted(text);
}

// A table of the script's, not on the stack.
HostLua::Table* newTable(lua_State* L) {
    // Pushing creates the table in the state. Lowering top takes it off the stack again, so the
    // table can be passed as an argument later without an extra stack entry.
    HostLua::Table* table = HostLua::pushNewTable(L);
    --L->top;
    return table;
}

// The game lock's counters since the last look. A locked walk of the object map shows as one
// lock and one unlock, with no wrong call and the lock free again.
class LockWatch {
public:
    // Taking the counts at construction sets the baseline, so the first take reports only calls
    // made after the watch was created.
    LockWatch() { take(); }

    std::string take() {
        // Calls and faults are reported as differences from the last take, but g_objectsLockHeld
        // is reported as it stands now.
        const std::string counts = describe(g_objectsLockCalls - m_locks,
                                            g_objectsUnlockCalls - m_unlocks,
                                            g_objectsLockFaults - m_faults, g_objectsLockHeld);
        m_locks = g_objectsLockCalls;
        m_unlocks = g_objectsUnlockCalls;
        m_faults = g_objectsLockFaults;
        return counts;
    }
    // The expected text for count locked walks: equal locks and unlocks, no faults, and the lock
    // free.
    static std::string walks(uint32_t count) { return describe(count, count, 0, 0); }

private:
    static std::string describe(uint32_t locks, uint32_t unlocks, uint32_t faults, uint32_t held) {
        return std::to_string(locks) + " locks, " + std::to_string(unlocks) + " unlocks, " +
               std::to_string(faults) + " wrong calls, " + (held ? "held" : "free");
    }

    // These hold the counter values at the last take.
    uint32_t m_locks = 0;
    uint32_t m_unlocks = 0;
    uint32_t m_faults = 0;
};

// One game session: the plug-in started, a world of the edition, one Lua state with the
// library registered.
struct Session {
    GameWorld world;
    std::unique_ptr<lua_State> state = newGameState();
    // Declared last, so its baseline comes after the world and the Lua state are built. Any lock
    // calls made while building them are not charged to the first check.
    LockWatch lock;

    explicit Session(Edition edition) : world(edition) {
        // The scenarios expect the library's five functions to be globals as soon as this
        // constructor has run.
        assignGlobalFunction(state.get(), "GetFrame", host_base_noop);
    }
    lua_State* L() { return state.get(); }
    // Until this runs, every id function answers kNotInitialized, whatever its argument.
    void assignObjectDescription() {
        assignGlobalFunction(L(), "ObjectDescription", host_object_description);
    }

    // A call from a script: its results, and how many locked walks of the map it made.
    void check(ScenarioChecks& checks, const char* function,
               std::initializer_list<ScriptArgument> args, const std::string& expected,
               uint32_t walks) {
        // Both texts carry the lock counts, so one comparison covers the results and the locking.
        // On a mismatch the message shows both texts.
        const std::string result = resultOf(L(), function, args);
        const std::string actual = result + ", " + lock.take();
        const std::string wanted = expected + ", " + LockWatch::walks(walks);
        checks.check(actual == wanted, std::string(function) + " gives " + wanted +
                                           (actual == wanted ? "" : ", not " + actual));
    }
};

std::optional<PluginRun> startPlugin(ScenarioChecks& checks, const std::string& scenario,
                                     const char* customData) {
    const PluginRun run = runPlugin(freshPluginCopy(scenario), customData);
    checks.check(run.result, "tovek_plugin_init returned true");
    // When init fails, the plug-in's log is printed so the reason can be seen, and the scenario
    // stops with the checks so far.
    if (!run.result) {
        for (const auto& line : run.log) std::printf("  log: %s\n", line.c_str());
        return std::nullopt;
    }
    return run;
}

// The road of one request: a script asks for the owner of an object by id.
int objectRoad(ScenarioChecks& checks) {
    if (!startPlugin(checks, "object_road", R"({"cache": null, "luaPluginData": [{"name": "KV9RudiVeruvPlugin"}]})")) {
        return checks.exitCode();
    }
    Session session(Edition::Base);
    session.assignObjectDescription();
    // Assigning the global must not walk the map.
    checks.check(session.lock.take() == LockWatch::walks(0),
                 "reading \"ObjectDescription\" took no lock");
    // Object 3 belongs to player 0. Its name comes back after one locked walk.
    session.check(checks, "GetPlayerNameByObjId", {3.0}, nameResult(0), 1);
    return checks.exitCode();
}

// Every id function before "ObjectDescription" was assigned, and while the GameObjects
// global holds null.
void checkStateErrors(ScenarioChecks& checks, Session& session, const std::string& expected) {
    // Every call here expects zero walks: the library fails on the map's state before it takes the
    // lock. A string or a missing argument gets the same state error here, not kInvalidId, so the
    // state check comes first.
    lua_State* L = session.L();
    session.check(checks, "GetPlayerNameByObjId", {3.0}, expected, 0);
    session.check(checks, "GetPlayerNameByObjId", {std::string("12")}, expected, 0);
    session.check(checks, "GetPlayerNameByObjId", {}, expected, 0);
    session.check(checks, "SetWorldBuilderThisPlayer", {3.0}, expected, 0);
    session.check(checks, "GetGameObjectAddressByObjId", {3.0}, expected, 0);
    session.check(checks, "ReadAllObjIds", {newTable(L)}, expected, 0);
}

void checkPlayerNames(ScenarioChecks& checks, Session& session) {
    // A NaN id still costs a walk and finds nothing.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    session.check(checks, "GetPlayerNameByObjId", {3.0}, nameResult(0), 1);
    session.check(checks, "GetPlayerNameByObjId", {11.0}, nameResult(0), 1);
    session.check(checks, "GetPlayerNameByObjId", {7.0}, nameResult(1), 1);
    // Ids are taken as 32 bits. Both -1 and 4294967295 become 0xFFFFFFFF, owned by player 3, and
    // 2^32 + 3 wraps to 3, owned by player 0.
    session.check(checks, "GetPlayerNameByObjId", {-1.0}, nameResult(3), 1);
    session.check(checks, "GetPlayerNameByObjId", {4294967295.0}, nameResult(3), 1);
    session.check(checks, "GetPlayerNameByObjId", {4294967296.0 + 3}, nameResult(0), 1);
    // Object 12's owner has a null name, and object 5 has no player. Both are found by a walk, so
    // each costs one lock.
    session.check(checks, "GetPlayerNameByObjId", {12.0},
                  R"((nil, "Error: Player name is null"))", 1);
    session.check(checks, "GetPlayerNameByObjId", {5.0}, R"((nil, "Error: Player is null"))", 1);
    session.check(checks, "GetPlayerNameByObjId", {2.0}, kNotFound, 1);   // an empty bucket
    session.check(checks, "GetPlayerNameByObjId", {15.0}, kNotFound, 1);  // a whole chain
    session.check(checks, "GetPlayerNameByObjId", {nan}, kNotFound, 1);
    // An untagged table is read as an id and finds nothing, after a walk.
    session.check(checks, "GetPlayerNameByObjId", {newTable(session.L())}, kNotFound, 1);
    // A numeric string is refused before any walk, unlike UseObjId, which accepts "11".
    session.check(checks, "GetPlayerNameByObjId", {std::string("12")}, kInvalidId, 0);
    // Its nil, pushed before the lookup, is what the lookup then finds as argument 1.
    session.check(checks, "GetPlayerNameByObjId", {}, kInvalidId, 0);
}

void checkAddresses(ScenarioChecks& checks, Session& session) {
    // The expected address is the world's own object pointer. Passing -1 reaches the object whose
    // id is 0xFFFFFFFF.
    session.check(checks, "GetGameObjectAddressByObjId", {11.0},
                  addressResult(session.world.object(11)), 1);
    session.check(checks, "GetGameObjectAddressByObjId", {-1.0},
                  addressResult(session.world.object(0xFFFFFFFF)), 1);
    session.check(checks, "GetGameObjectAddressByObjId", {2.0}, kNotFound, 1);
    session.check(checks, "GetGameObjectAddressByObjId", {std::string("11")}, kInvalidId, 0);
    // With no argument this function gives its own "No argument" error, where GetPlayerNameByObjId
    // gives kInvalidId.
    session.check(checks, "GetGameObjectAddressByObjId", {}, R"((nil, "Error: No argument"))",
                  0);
}

// UseObjId's result must be the very table it was given.
void checkUseObjId(ScenarioChecks& checks, Session& session, HostLua::Table* table, double id,
                   uint32_t tag) {
    // callGlobal returns the raw values rather than text, so the returned table can be compared by
    // pointer.
    const auto results = callGlobal(session.L(), "UseObjId", {table, id});
    checks.check(results.size() == 1 && results[0].tag == HostLua::kTable &&
                     results[0].table == table && table->objectId == tag,
                 "UseObjId(t, " + std::to_string(static_cast<long long>(id)) +
                     ") gives t, tagged " + std::to_string(tag));
    // Tagging a table never touches the map.
    checks.check(session.lock.take() == LockWatch::walks(0), "UseObjId took no lock");
}

void checkTaggedTables(ScenarioChecks& checks, Session& session) {
    lua_State* L = session.L();
    HostLua::Table* five = newTable(L);
    checkUseObjId(checks, session, five, 5, 5);
    // A table tagged 5 stands for object 5 in the other id functions.
    session.check(checks, "GetGameObjectAddressByObjId", {five},
                  addressResult(session.world.object(5)), 1);
    // A second tag with a different id is refused.
    session.check(checks, "UseObjId", {five, 6.0},
                  R"((nil, "Invalid argument: this table already has id"))", 0);

    HostLua::Table* zero = newTable(L);
    // A tag of 0 counts as no tag, so the same table then accepts 7.
    checkUseObjId(checks, session, zero, 0, 0);
    checkUseObjId(checks, session, zero, 7, 7);
    session.check(checks, "GetPlayerNameByObjId", {zero}, nameResult(1), 1);

    HostLua::Table* minusOne = newTable(L);
    // The id -1 is stored as 0xFFFFFFFF.
    checkUseObjId(checks, session, minusOne, -1, 0xFFFFFFFF);
    session.check(checks, "GetPlayerNameByObjId", {minusOne}, nameResult(3), 1);

    HostLua::Table* refused = newTable(L);
    // UseObjId refuses 4294967295 and NaN, although it accepts -1 for the same 32-bit id.
    session.check(checks, "UseObjId", {refused, 4294967295.0}, kInvalidUseId, 0);
    session.check(checks, "UseObjId", {refused, std::numeric_limits<double>::quiet_NaN()},
                  kInvalidUseId, 0);
    // A missing id, an extra argument and a number in place of the table all give kMustBeTable,
    // with no walk.
    session.check(checks, "UseObjId", {refused}, kMustBeTable, 0);
    session.check(checks, "UseObjId", {refused, 1.0, 2.0}, kMustBeTable, 0);
    session.check(checks, "UseObjId", {5.0, 1.0}, kMustBeTable, 0);
    checks.check(refused->objectId == 0, "the refused table stays untagged");
    // The id goes through the game's tonumber, which reads a numeric text.
    const auto results = callGlobal(L, "UseObjId", {refused, std::string("11")});
    checks.check(results.size() == 1 && refused->objectId == 11 &&
                     session.lock.take() == LockWatch::walks(0),
                 "UseObjId(t, \"11\") tags t with 11");
}

// The ids, in order, that a table holds.
std::string idsOf(const HostLua::Table* table) {
    // describe prints each value. Ids print as whole numbers, such as 4294967295.
    std::string text;
    for (const HostLua::Value& value : table->array) {
        if (!text.empty()) text += ' ';
        text += describe(value);
    }
    return text;
}

void checkReadAllObjIds(ScenarioChecks& checks, Session& session) {
    // These are the world's six ids in ascending order. 0xFFFFFFFF comes last, as 4294967295.
    const std::string allIds = "3 5 7 11 12 4294967295";
    lua_State* L = session.L();
    HostLua::Table* empty = newTable(L);
    // The result is the count of ids written. The ids are appended after whatever the array
    // already holds.
    session.check(checks, "ReadAllObjIds", {empty}, "(6)", 1);
    checks.check(idsOf(empty) == allIds,
                 "the empty table holds the ids ascending: " + idsOf(empty));

    HostLua::Table* two = newTable(L);
    HostLua::Value value;
    value.tag = HostLua::kNumber;
    for (double number : {100.0, 200.0}) {
        value.number = number;
        two->array.push_back(value);
    }
    session.check(checks, "ReadAllObjIds", {two}, "(6)", 1);
    checks.check(idsOf(two) == "100 200 " + allIds,
                 "a table of two gets the ids at positions 3 to 8: " + idsOf(two));

    // These refused forms take no walk.
    session.check(checks, "ReadAllObjIds", {}, kMustBeTable, 0);
    session.check(checks, "ReadAllObjIds", {newTable(L), 1.0}, kMustBeTable, 0);
    session.check(checks, "ReadAllObjIds", {5.0}, kMustBeTable, 0);
}

void checkThisPlayer(ScenarioChecks& checks, Session& session) {
    GameWorld& world = session.world;
    // The other edition's slot must keep kDecoyThisPlayer, so each write goes only to this
    // edition's slot.
    const auto checkSlot = [&](uint32_t expected, const std::string& what) {
        checks.check(world.thisPlayer() == expected && world.otherEditionThisPlayer() ==
                                                           kDecoyThisPlayer,
                     "the edition's this-player slot holds " + what);
    };
    const uint32_t first = addressOf(world.player(0));
    // Each call returns the slot's previous value: 0 here, then 0x1A2B on the next call. A
    // PlayerPointer text sets the slot without a walk, and its hex digits are read in either case.
    session.check(checks, "SetWorldBuilderThisPlayer", {std::string("PlayerPointer:1a2B")},
                  playerPointerResult(0), 0);
    checkSlot(0x1A2B, "0x1A2B");
    session.check(checks, "SetWorldBuilderThisPlayer", {3.0}, playerPointerResult(0x1A2B), 1);
    checkSlot(first, "the owner of object 3");
    session.check(checks, "SetWorldBuilderThisPlayer", {std::string("PlayerPointer:1000")},
                  playerPointerResult(first), 0);
    // Refused texts: a 0x prefix, no digits, and nine digits, which is more than 32 bits hold.
    // None of them changes the slot.
    for (const char* text : {"PlayerPointer:0x10", "PlayerPointer:", "PlayerPointer:123456789"}) {
        session.check(checks, "SetWorldBuilderThisPlayer", {std::string(text)}, kInvalidId, 0);
    }
    // The walk runs but finds no player, so the slot keeps 0x1000.
    session.check(checks, "SetWorldBuilderThisPlayer", {5.0},
                  R"((nil, "Error: Player is null"))", 1);
    checkSlot(0x1000, "0x1000 after the refused arguments");
    HostLua::Table* seven = newTable(session.L());
    // Setting objectId directly tags the table, the same as UseObjId would.
    seven->objectId = 7;
    session.check(checks, "SetWorldBuilderThisPlayer", {seven}, playerPointerResult(0x1000), 1);
    checkSlot(addressOf(world.player(1)), "the owner of object 7");

    void* const holder = g_worldBuilderGlobal;
    // With this null, even a valid text fails, before any walk.
    g_worldBuilderGlobal = nullptr;  // outside a loaded map
    session.check(checks, "SetWorldBuilderThisPlayer", {std::string("PlayerPointer:10")},
                  R"((nil, "Error: WorldBuilder is null"))", 0);
    // Restored so that this session's world is whole again.
    g_worldBuilderGlobal = holder;
}

// The map as the game may hold it: without buckets, and without a manager.
void checkEmptyGame(ScenarioChecks& checks, Session& session) {
    GameObjectsManager* const manager = session.world.manager();
    // With zero buckets, a lookup still walks once and finds nothing, and ReadAllObjIds writes no
    // ids.
    manager->bucketCount = 0;
    session.check(checks, "GetPlayerNameByObjId", {3.0}, kNotFound, 1);
    session.check(checks, "ReadAllObjIds", {newTable(session.L())}, "(0)", 1);
    manager->bucketCount = kWorldBucketCount;

    // With the map null, every id function gives kObjectsNull before any walk. The map is restored
    // afterwards because the checks that follow use it.
    g_gameObjects = nullptr;
    checkStateErrors(checks, session, kObjectsNull);
    g_gameObjects = manager;
}

// The animation script's current object is one of the world's: both libraries agree on it.
void checkAnimationObject(ScenarioChecks& checks, Session& session) {
    AnimationContextChain chain;
    // The animation functions read the current object without the lock. The address they give must
    // match the format of the object library.
    chain.setCurrentObject(session.world.object(11));
    for (const auto& [name, function] : kAnimationLuaFunctions) {
        assignGlobalFunction(session.L(), name, function);
    }
    session.check(checks, "AnimationLuaGetCurrentGameObjectId", {}, "(11)", 0);
    session.check(checks, "AnimationLuaGetCurrentGameObjectAddress", {},
                  addressResult(session.world.object(11)), 0);
}

// Every function of the game-object library from scripts, in one edition.
int objectLibrary(ScenarioChecks& checks, Edition edition) {
    const bool expansion = edition == Edition::Expansion;
    // "isTarnveil" chooses the edition outright. editionFromProgramFolder leaves it out on
    // purpose.
    const char* const customData =
        expansion ? R"({"cache": null, "luaPluginData": [{"name": "KV9RudiVeruvPlugin"}], "isTarnveil": true})"
                  : R"({"cache": null, "luaPluginData": [{"name": "KV9RudiVeruvPlugin"}], "isTarnveil": false})";
    if (!startPlugin(checks, expansion ? "object_library_expansion" : "object_library_base",
                     customData)) {
        return checks.exitCode();
    }
    Session session(edition);
    for (const char* name : {"GetPlayerNameByObjId", "SetWorldBuilderThisPlayer",
                             "GetGameObjectAddressByObjId", "ReadAllObjIds", "UseObjId"}) {
        checks.check(hasGlobal(session.L(), name, HostLua::kFunction),
                     std::string("\"GetFrame\" registered ") + name);
    }
    checkStateErrors(checks, session, kNotInitialized);

    session.assignObjectDescription();
    checks.check(session.lock.take() == LockWatch::walks(0),
                 "reading \"ObjectDescription\" took no lock");
    // The game's own walk takes the same lock.
    session.check(checks, "ObjectDescription", {11.0}, quoted("Watchtower"), 1);
    // ObjectDescription answers an unknown id with nil alone, not with an error pair.
    session.check(checks, "ObjectDescription", {2.0}, "(nil)", 1);

    // These run in this order on one session. The lock baseline carries from one check to the
    // next, and each check that changes a world global restores it.
    checkPlayerNames(checks, session);
    checkAddresses(checks, session);
    checkTaggedTables(checks, session);
    checkReadAllObjIds(checks, session);
    checkEmptyGame(checks, session);
    checkAnimationObject(checks, session);
    checkThisPlayer(checks, session);
    return checks.exitCode();
}

// What an edition child read: the owner of an object of a world laid out as the expansion's.
constexpr int kReadTheExpansion = 0;
constexpr int kReadTheBaseGame = 1;  // the other edition's decoy owner
// The child also returns this when the plug-in fails to start or the owner matches neither name.
constexpr int kReadNothing = 2;

// Without "isTarnveil" the game's own path decides the edition: the stand-in and the plug-in,
// copied into a folder whose name holds "kV9eP1", are the expansion, and into a folder without
// it, the base game.
int editionFromProgramFolder(ScenarioChecks& checks) {
    const struct {
        const char* folder;
        int read;
        const char* edition;
    } cases[] = {
        {"Games kV9eP1 Tarnveil", kReadTheExpansion, "the expansion"},
        {"Games KV9 EP 1", kReadTheBaseGame, "the base game"},
    };
    for (const auto& c : cases) {
        const auto folder = programFolder() / "scenarios" / "edition_from_program_folder" / c.folder;
        // The folder is removed first because copy_file, with its default options, fails if the
        // file already exists.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        for (const char* file : {"hostgame.exe", "Vellox.dll"}) {
            std::filesystem::copy_file(programFolder() / file, folder / file);
        }
        // The child runs runEditionChild, and its exit code is one of the kRead values above.
        const int read = runProgram(folder / "hostgame.exe", L"--edition-child");
        checks.check(read == c.read, std::string("started from \"") + c.folder +
                                         "\", the plug-in reads the objects of " + c.edition +
                                         " (child's exit code " + std::to_string(read) + ")");
    }
    return checks.exitCode();
}

}  // namespace

int runEditionChild() {
    // The custom data has no "isTarnveil", so the edition is left to the plug-in's own path.
    const PluginRun run =
        runPlugin(programFolder() / "Vellox.dll",
                  R"({"cache": null, "luaPluginData": [{"name": "KV9RudiVeruvPlugin"}]})");
    if (!run.result) return kReadNothing;
    // The world is laid out as the expansion's. Player 0's name means the plug-in used that
    // layout, and the decoy's name means it read the other edition's slot.
    Session session(Edition::Expansion);
    session.assignObjectDescription();
    const std::string owner = resultOf(session.L(), "GetPlayerNameByObjId", {3.0});
    if (owner == nameResult(0)) return kReadTheExpansion;
    const std::u16string decoy = kDecoyPlayerName;  // ASCII
    // Each UTF-16 unit is narrowed to one char, which keeps the text unchanged only for ASCII.
    if (owner == quoted(std::string(decoy.begin(), decoy.end()))) return kReadTheBaseGame;
    return kReadNothing;
}

// Installs a faulty ObjectDescription chosen by kind. An unknown kind leaves the global as it was.
void assignBrokenObjectDescription(const std::wstring& kind, lua_State* L) {
    if (kind == L"object_null") {
        // A script gives the global a number: no native function to decode.
        assignGlobalNumber(L, "ObjectDescription", 1);
    } else if (kind == L"object_other_sync") {
        assignGlobalFunction(L, "ObjectDescription", host_object_description_other_sync);
    } else if (kind == L"object_unlocked") {
        assignGlobalFunction(L, "ObjectDescription", host_object_description_unlocked);
    }
}

const std::vector<Scenario>& worldScenarios() {
    // The wide-string kinds passed to fatalScan are the ones assignBrokenObjectDescription
    // handles.
    static const std::vector<Scenario> scenarios = {
        {"object_road", objectRoad},
        {"object_library_base",
         [](ScenarioChecks& checks) { return objectLibrary(checks, Edition::Base); }},
        {"object_library_expansion",
         [](ScenarioChecks& checks) { return objectLibrary(checks, Edition::Expansion); }},
        {"object_scan_null",
         [](ScenarioChecks& checks) {
             return fatalScan(checks, L"object_null", 1,
                              "Orrin|retrieved ObjectDescription is null!");
         }},
        {"object_scan_other_sync",
         [](ScenarioChecks& checks) {
             return fatalScan(checks, L"object_other_sync", 1,
                              "Orrin|Failed to verify sync pointer");
         }},
        {"edition_from_program_folder", editionFromProgramFolder},
        {"object_scan_unlocked",
         [](ScenarioChecks& checks) {
             return fatalScan(checks, L"object_unlocked", 1, "Orrin|Decoder m_current >= m_end");
         }},
    };
    // The list is built once, on the first call, and the same list is returned after that.
    return scenarios;
}

}  // namespace HostGame
