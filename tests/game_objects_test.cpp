#include "bridge/bridge_state.h"
#include "bridge/game_object_lookup.h"
#include "bridge/game_objects.h"
#include "bridge/hex_lua_functions.h"
#include "bridge/object_description_scan.h"
#include "bridge/setglobal_detour.h"
#include "hostgame/game/game_symbols.h"
#include "hostgame/game/game_world.h"
#include "hostgame/game/lua_runtime.h"
#include "tests/addresses.h"
#include "tests/folder_state_guard.h"
#include "tests/instruction_bytes.h"
#include "tests/scan_decoder.h"
#include "tests/scan_outcome.h"
#include "tests/stand_in_lua_api.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <variant>
#include <vector>

using namespace Tovek::KV9Lua;

namespace {

// kGlobal stays below 0x80000000, because the scan refuses a load from above that as a global.
constexpr uint32_t kGlobal = 0x00A1B2C4;
constexpr uint32_t kSync = 0x00A1C000;
// The scan window's size, which the "within 256 bytes" cases depend on.
constexpr uint32_t kWindow = 256;

// Compared verbatim against outcomeOf's "kind: message" text.
const std::string kTooLarge = "range_error: imm.value.u is too large";
const std::string kTooFewOperands = "out_of_range: instruction has too less operands";

// The plug-in's view of a native Lua function (its LuaState is the game's lua_State).
using NativeFunction = Tovek::KV9Lua::lua_CFunction;

NativeFunction asCFunction(int (*function)(lua_State*)) {
    return reinterpret_cast<NativeFunction>(function);
}

// Folds every finding into one string, so a mismatch shows all fields at once; the lock and unlock
// appear as addresses.
std::string describe(const ObjectDescriptionFindings& found) {
    return "global " + hex(found.gameObjectsGlobal) + ", lock argument " +
           std::to_string(found.lockArgument) + ", sync " + hex(found.syncObject) + ", lock " +
           hex(functionAddress(found.lock)) + ", unlock " + hex(functionAddress(found.unlock));
}

// push imm32 uses 0x68 and pushByte uses 0x6A with a sign-extended imm8. For example, pushByte(-1)
// becomes 0xFFFFFFFF, which the operand read rejects as too large.
Bytes push(uint32_t value) { return code({0x68}, {value}); }
Bytes pushByte(int8_t value) { return code({0x6A, uint8_t(value)}); }
// mov reg, imm32
Bytes moveImmediate(Reg reg, uint32_t value) { return code({uint8_t(0xB8 + reg)}, {value}); }
// call rel32 to the next instruction: its target is the address right after it.
Bytes callNext() { return code({0xE8}, {0}); }
// lea target, [base + displacement] with a 32-bit displacement.
Bytes lea(Reg target, Reg base, uint32_t displacement) {
    // ModRM mod 10 (0x80) selects a 32-bit displacement, with target in the reg field and base in
    // the rm field. For example, lea(EAX, ESI, 0xBC) encodes 8D 86 BC 00 00 00.
    return code({0x8D, uint8_t(0x80 | target << 3 | base)}, {displacement});
}
// lea target, [base]
Bytes leaNoDisplacement(Reg target, Reg base) { return code({0x8D, uint8_t(target << 3 | base)}); }

// call eax has a register target, which the scan refuses for the lock call.
const Bytes kCallEax = code({0xFF, 0xD0});
// Opcode 0xFF with ModRM 0xFF selects the /7 extension, which has no instruction, so decoding
// fails.
const Bytes kUndecodableCode = code({0xFF, 0xFF});

// The lock call and the unlock call of the game's shape, around the map access.
std::vector<Bytes> lockPrologue() {
    // The lock call is the fourth piece (index 3), which the cases name as lockCall.
    return {load(ESI, kGlobal), push(0x10), moveImmediate(ECX, kSync), callNext()};
}
// The middle pieces come after the four prologue pieces, so their indexes start at 4.
std::vector<Bytes> withLock(std::vector<Bytes> middle) {
    std::vector<Bytes> pieces = lockPrologue();
    pieces.insert(pieces.end(), middle.begin(), middle.end());
    return pieces;
}

// 256 bytes of the pieces followed by NOPs, in a buffer the scan decodes in place.
struct ScanWindow : NopFilledCode<kWindow> {
    using NopFilledCode::NopFilledCode;
    // Points at the window's own bytes, so the scan decodes this buffer in place.
    NativeFunction function() const {
        return reinterpret_cast<NativeFunction>(const_cast<uint8_t*>(bytes.data()));
    }
    // outcomeOf turns a thrown exception into its text, so success and failure compare as strings
    // alike.
    std::string scan() const {
        return outcomeOf([&] { return describe(scanObjectDescription(function())); });
    }
};

TEST(ObjectDescriptionScan, FindsTheStandInGamesGlobalAndLock) {
    const ObjectDescriptionFindings found =
        scanObjectDescription(asCFunction(host_object_description));
    EXPECT_EQ(describe(found),
              describe({addressOf(&g_gameObjects), addressOf(g_objectsSyncObject),
                        HostGame::kObjectsLockArgument,
                        reinterpret_cast<GameLockFunction>(&host_objects_lock),
                        reinterpret_cast<GameLockFunction>(&host_objects_unlock)}));
}

// The game's lock as the "ObjectDescription" scan found it, with the object map in view only
// while it is held: a walk made outside the lock finds no buckets.
struct LockInView {
    // The functions the scan found; the wrappers forward to these.
    GameLockFunction foundLock = nullptr;
    GameLockFunction foundUnlock = nullptr;
    HostGame::GameObjectsManager* manager = nullptr;
    // The map's real bucket count, put into the manager only between a lock and its unlock.
    uint32_t bucketCount = 0;
    std::vector<std::string> events;
};
LockInView g_lockInView;

// Forwards to the found lock first and only then shows the map. The unlock wrapper works in the
// reverse order, so the map is visible only while the lock is held.
void __thiscall lockShowingTheMap(void* self, uint32_t argument) {
    g_lockInView.foundLock(self, argument);
    g_lockInView.events.push_back("lock");
    g_lockInView.manager->bucketCount = g_lockInView.bucketCount;
}

void __thiscall unlockHidingTheMap(void* self, uint32_t argument) {
    g_lockInView.manager->bucketCount = 0;
    g_lockInView.events.push_back("unlock");
    g_lockInView.foundUnlock(self, argument);
}

using LuaArgument = std::variant<double, std::string, bool>;  // bool: a new table

// A native function called as the game calls it: its results as text, a table as its ids.
std::string callWith(lua_State* L, NativeFunction function, std::vector<LuaArgument> arguments) {
    // Empties the stack, so only the function's results count from the top afterwards.
    lua_settop(L, 0);
    std::vector<HostLua::Table*> tables;
    for (const LuaArgument& argument : arguments) {
        if (const double* number = std::get_if<double>(&argument)) lua_pushnumber(L, *number);
        if (const std::string* text = std::get_if<std::string>(&argument)) {
            lua_pushstring(L, text->c_str());
        }
        // Any bool pushes a fresh table, whatever its value. The table is kept so the ids the
        // function stores in it can be printed.
        if (std::holds_alternative<bool>(argument)) tables.push_back(HostLua::pushNewTable(L));
    }
    const int count = HostLua::callNative(L, reinterpret_cast<::lua_CFunction>(function),
                                          static_cast<int>(arguments.size()));
    std::string text;
    // Reads from -count up to -1, so results print in the order they were pushed.
    for (int i = count; i > 0; --i) {
        const HostLua::Value& value = L->top[-i];
        if (!text.empty()) text += ", ";
        if (value.tag == HostLua::kNil) text += "nil";
        if (value.tag == HostLua::kString) text += value.string->text;
        // Numbers are rounded with lround; for example, ReadAllObjIds' count prints as "6".
        if (value.tag == HostLua::kNumber) text += std::to_string(std::lround(value.number));
    }
    for (const HostLua::Table* table : tables) {
        text += " {";
        for (const HostLua::Value& value : table->array) {
            // Table entries print as uint32, so an id of -1 shows as 4294967295.
            text += " " + std::to_string(static_cast<uint32_t>(value.number));
        }
        text += " }";
    }
    return text;
}

std::string printedAddress(const void* object) {
    // value() throws if nothing was printed, failing the case that uses it.
    return printGameObjectAddress(object).value().data();
}

// Each walk of the game's object map by the Lua functions sits inside one call of the lock the
// scan found and one of its unlock, on the game's sync object with the game's argument, and
// the lock is free again afterwards.
TEST(GameObjectLock, LuaFunctionsWalkTheMapInsideOnePairOfTheFoundLockCalls) {
    const BridgeStateGuard bridgeState;
    g_kv9Lua = standInLuaApi();
    g_isExpansion = false;
    HostGame::GameWorld world(HostGame::Edition::Base);
    const auto state = HostLua::newState();
    lua_State* L = state.get();
    lua_pushcclosure(L, host_object_description, 0);
    lua_setglobal(L, "ObjectDescription");
    // Captures the objects global from the registered function, which the assertion below checks.
    captureObjectDescription(reinterpret_cast<LuaState*>(L));  // as the setglobal detour does
    ASSERT_EQ(g_gameObjectsGlobal.load(), addressOf(&g_gameObjects));

    // Saves the found lock and unlock and the map's real bucket count before the wrappers take
    // their place.
    g_lockInView = {g_gameLock, g_gameUnlock, world.manager(), world.manager()->bucketCount, {}};
    g_gameLock = lockShowingTheMap;
    g_gameUnlock = unlockHidingTheMap;
    // With no buckets outside the lock, only a walk between lock and unlock can find "Erik" or an
    // object's address.
    world.manager()->bucketCount = 0;

    const struct {
        const char* what;
        NativeFunction function;
        std::vector<LuaArgument> arguments;
        std::string result;
        // The number of lock and unlock pairs expected; it is 0 when argument checking fails
        // before any walk.
        uint32_t walks;
    } cases[] = {
        {"a player's name", GetPlayerNameByObjId, {7.0}, "Erik", 1},
        {"an object's address", GetGameObjectAddressByObjId, {11.0},
         printedAddress(world.object(11)), 1},
        {"an id in no bucket", GetGameObjectAddressByObjId, {2.0},
         "nil, Error: GameObjects not found", 1},
        {"every id", ReadAllObjIds, {true}, "6 { 3 5 7 11 12 4294967295 }", 1},
        {"an id that is text: no walk", GetPlayerNameByObjId, {std::string("7")},
         "nil, Error: Invalid id argument", 0},
        {"no table: no walk", ReadAllObjIds, {5.0}, "nil, Invalid argument: must be table", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_lockInView.events.clear();
        // The counters accumulate across cases, so each case compares differences from these
        // readings.
        const uint32_t locks = g_objectsLockCalls;
        const uint32_t unlocks = g_objectsUnlockCalls;
        const uint32_t faults = g_objectsLockFaults;
        EXPECT_EQ(callWith(L, c.function, c.arguments), c.result);
        std::vector<std::string> pairs;
        for (uint32_t i = 0; i < c.walks; ++i) pairs.insert(pairs.end(), {"lock", "unlock"});
        EXPECT_EQ(g_lockInView.events, pairs);
        EXPECT_EQ(g_objectsLockCalls - locks, c.walks);
        EXPECT_EQ(g_objectsUnlockCalls - unlocks, c.walks);
        EXPECT_EQ(g_objectsLockFaults - faults, 0u);  // another sync object or argument
        // No lock may stay held after a call, including calls that fail on their arguments.
        EXPECT_EQ(g_objectsLockHeld, 0u);
    }
    // Puts back the count the wrappers saved, leaving the map as the world built it.
    world.manager()->bucketCount = g_lockInView.bucketCount;
}

TEST(ObjectDescriptionScan, RefusesTheStandInGamesBrokenShapes) {
    struct Case {
        const char* name;
        NativeFunction function;
        std::string expected;
    };
    // For the last case, 0xFFFFFF80 + 256 wraps to 0x80 in 32 bits, below the start address, so
    // the decoder gets begin >= end.
    const Case cases[] = {
        {"null", nullptr, "runtime_error: retrieved ObjectDescription is null!"},
        {"unlock names another sync object", asCFunction(host_object_description_other_sync),
         "runtime_error: Failed to verify sync pointer"},
        {"no lock within 256 bytes", asCFunction(host_object_description_unlocked), kWindowEnd},
        {"window wraps past the address space",
         reinterpret_cast<NativeFunction>(static_cast<uintptr_t>(0xFFFFFF80)),
         "invalid_argument: Decoder begin >= end"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(outcomeOf([&] { return describe(scanObjectDescription(c.function)); }),
                  c.expected)
            << c.name;
    }
}

TEST(ObjectDescriptionScan, FollowsTheGameShapeWithInstructionsInBetween) {
    struct Case {
        const char* name;
        std::vector<Bytes> pieces;
        std::size_t lockCall;    // index of the lock call among the pieces
        std::size_t unlockCall;  // and of the unlock call
        uint32_t lockArgument;
    };
    // In "plain", the prologue takes pieces 0 to 3, then come the lea at 4, push 1 at 5, mov ecx
    // at 6 and the unlock call at 7.
    const Case cases[] = {
        {"plain",
         withLock({lea(EAX, ESI, 0xBC), pushByte(1), moveImmediate(ECX, kSync), callNext()}), 3, 7,
         0x10},
        {"loads with a base, zero and register pushes are passed over",
         {code({0x8B, 0x86}, {kGlobal}), load(EDI, kGlobal), pushByte(0), code({0x53}), pushByte(0),
          push(0x7FFFFFFF), moveImmediate(ECX, kSync), callNext(), lea(ESI, EDI, 0xBC),
          pushByte(1), moveImmediate(ECX, kSync), callNext()},
         7, 11, 0x7FFFFFFF},
        {"other leas, pushes and calls before the unlock",
         withLock({lea(EAX, EBX, 0x10), lea(EAX, ESI, 0xBC), pushByte(2), callNext(),
                   code({0x50}), pushByte(1), moveImmediate(ECX, kSync), callNext()}),
         3, 11, 0x10},
    };
    for (const Case& c : cases) {
        const ScanWindow window(c.pieces);
        // The end of the call piece is its rel32-0 target, and so is the function address the scan
        // should report.
        const uint32_t lock = window.pieceEnds[c.lockCall];
        const uint32_t unlock = window.pieceEnds[c.unlockCall];
        EXPECT_EQ(window.scan(),
                  describe({kGlobal, kSync, c.lockArgument,
                            reinterpret_cast<GameLockFunction>(static_cast<uintptr_t>(lock)),
                            reinterpret_cast<GameLockFunction>(static_cast<uintptr_t>(unlock))}))
            << c.name;
    }
}

TEST(ObjectDescriptionScan, FailsWithTheStepsMessage) {
    struct Case {
        const char* name;
        std::vector<Bytes> pieces;
        std::string expected;
    };
    // kWindowEnd is the outcome when the scan reaches the end of the window without the step it
    // looks for.
    const Case cases[] = {
        {"no load of a global", {}, kWindowEnd},
        {"a load above 0x7FFFFFFF is no global",
         {load(ESI, 0x80000000), push(0x10), moveImmediate(ECX, kSync), callNext()}, kWindowEnd},
        {"undecodable bytes", {kUndecodableCode}, "runtime_error: Failed to decode instruction"},
        {"negative lock argument", {load(ESI, kGlobal), pushByte(-1)}, kTooLarge},
        {"lock argument above 0x7FFFFFFF", {load(ESI, kGlobal), push(0x80000000)}, kTooLarge},
        {"no mov ecx after the lock argument", {load(ESI, kGlobal), push(0x10), nops(1)},
         "runtime_error: Failed to retrieve sync pointer"},
        {"mov ecx, 0", {load(ESI, kGlobal), push(0x10), moveImmediate(ECX, 0)},
         "runtime_error: Failed to retrieve sync pointer"},
        {"sync object in edx", {load(ESI, kGlobal), push(0x10), moveImmediate(EDX, kSync)},
         "runtime_error: Failed to retrieve sync pointer"},
        {"no call after the sync object",
         {load(ESI, kGlobal), push(0x10), moveImmediate(ECX, kSync), nops(1)},
         "runtime_error: Failed to retrieve sync function pointer1"},
        {"lock called through a register",
         {load(ESI, kGlobal), push(0x10), moveImmediate(ECX, kSync), kCallEax},
         "runtime_error: `call` / `push` instruction operand is not immediate"},
        {"map lea without displacement", withLock({leaNoDisplacement(EAX, ESI)}),
         "runtime_error: lea operand not having displacement"},
        {"map lea at 0xB8", withLock({lea(EAX, ESI, 0xB8)}),
         "runtime_error: unexpected lea displacement value"},
        {"no map lea", withLock({pushByte(1), moveImmediate(ECX, kSync), callNext()}), kWindowEnd},
        {"negative push before the unlock", withLock({lea(EAX, ESI, 0xBC), pushByte(-1)}),
         kTooLarge},
        {"no mov ecx after push 1", withLock({lea(EAX, ESI, 0xBC), pushByte(1), nops(1)}),
         "runtime_error: Failed to verify sync pointer"},
        {"unlock on another sync object",
         withLock({lea(EAX, ESI, 0xBC), pushByte(1), moveImmediate(ECX, kSync + 4)}),
         "runtime_error: Failed to verify sync pointer"},
        {"no call after the verification",
         withLock({lea(EAX, ESI, 0xBC), pushByte(1), moveImmediate(ECX, kSync), nops(1)}),
         "runtime_error: Failed to retrieve sync function pointer2"},
        {"no unlock within 256 bytes", withLock({lea(EAX, ESI, 0xBC)}), kWindowEnd},
    };
    for (const Case& c : cases) EXPECT_EQ(ScanWindow(c.pieces).scan(), c.expected) << c.name;
}

TEST(ObjectDescriptionScan, ReadOperandImmediate) {
    struct Case {
        const char* name;
        Bytes instruction;
        std::size_t operand;
        std::string expected;
    };
    const Case cases[] = {
        {"push 0x7FFFFFFF", push(0x7FFFFFFF), 0, "0x7FFFFFFF"},
        {"push 0x80000000", push(0x80000000), 0, kTooLarge},
        {"push -1", pushByte(-1), 0, kTooLarge},
        {"push eax: a register", code({0x50}), 0, "none"},
        {"call rel32: relative", callNext(), 0, "none"},
        {"mov ecx, imm: operand 1", moveImmediate(ECX, 0x00401000), 1, "0x00401000"},
        {"mov ecx, imm: operand 0", moveImmediate(ECX, 0x00401000), 0, "none"},
        {"push 5: operand 1", pushByte(5), 1, kTooFewOperands},
        {"ret: operand 0", code({0xC3}), 0, kTooFewOperands},
    };
    // Each case decodes only the first instruction of its bytes, limited to the bytes' own range.
    const ZydisDecoder decoder = makeLegacy32Decoder();
    for (const Case& c : cases) {
        const uint32_t begin = addressOf(c.instruction.data());
        DecoderCursor cursor{&decoder, begin, begin + static_cast<uint32_t>(c.instruction.size())};
        const ScannedInstruction scanned = cursor.next();
        EXPECT_EQ(outcomeOf([&] {
                      // For mov ecx, imm the immediate is operand 1; operand 0 is the register,
                      // which gives none.
                      const auto value = readOperandImmediate(scanned, c.operand);
                      return value ? hex(*value) : std::string("none");
                  }),
                  c.expected)
            << c.name;
    }
}

TEST(GameObjectLookup, ObjectIdOfNumber) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        double number;
        uint32_t id;
    };
    // The number is truncated toward zero and its low 32 bits are kept. For example, -1.9 gives
    // -1, which is 0xFFFFFFFF, and 2^32 + 5 gives 5. NaN, the infinities and values outside the
    // signed 64-bit range give 0. The largest double below 2^63 is 2^63 - 1024, whose low word is
    // 0xFFFFFC00.
    const Case cases[] = {
        {7, 7},
        {7.9, 7},
        {-1, 0xFFFFFFFF},
        {-1.9, 0xFFFFFFFF},
        {4294967296.0 + 5, 5},
        {nan, 0},
        {infinity, 0},
        {-infinity, 0},
        {9223372036854775808.0, 0},    // 2^63: the first value past the range
        {-9223372036854775808.0, 0},   // -2^63: in range, low word 0
        {9223372036854774784.0, 0xFFFFFC00},  // the largest double below 2^63
        {-9223372036854777856.0, 0},   // the first double below -2^63
    };
    for (const Case& c : cases) EXPECT_EQ(objectIdOfNumber(c.number), c.id) << c.number;
}

TEST(GameObjectLookup, PrintGameObjectAddressHasEightUpperCaseDigits) {
    // Shows "nothing" when the printer returns no text.
    const auto text = [](uintptr_t address) {
        const auto printed = printGameObjectAddress(reinterpret_cast<void*>(address));
        return printed ? std::string(printed->data()) : "nothing";
    };
    // The address is zero-padded to eight digits.
    EXPECT_EQ(text(0x1000), "GameObject:00001000");
    EXPECT_EQ(text(0xABCDEF12), "GameObject:ABCDEF12");
}

// The hexadecimal parsers, called the way the game calls a native function, on the stand-in's
// Lua.
class HexLuaFunctions : public ::testing::Test {
protected:
    void SetUp() override {
        g_kv9Lua = standInLuaApi();
    }

    // Constructed before SetUp and destroyed after the test, so the Lua API set in SetUp is
    // undone.
    BridgeStateGuard m_bridgeState;

    enum class Argument { Text, Number, Table, None };

    // The one result, as %.17g or "nan" (with its bits checked), or how many results there were.
    static std::string call(const char* function, Argument kind, const char* text) {
        // Each call gets a fresh Lua state, so cases cannot see each other's stack.
        const auto state = HostLua::newState();
        lua_State* L = state.get();
        switch (kind) {
            case Argument::Text: lua_pushstring(L, text); break;
            // The text is parsed and pushed as a number, so the function must turn the number back
            // into text itself.
            case Argument::Number: lua_pushnumber(L, std::strtod(text, nullptr)); break;
            case Argument::Table: HostLua::pushNewTable(L); break;
            case Argument::None: break;
        }
        const HexLuaFunction* row = nullptr;
        for (const HexLuaFunction& candidate : hexLuaFunctions) {
            if (std::strcmp(candidate.name, function) == 0) row = &candidate;
        }
        const int count = HostLua::callNative(L, reinterpret_cast<::lua_CFunction>(row->function),
                                              kind == Argument::None ? 0 : 1);
        // Reports the result count whenever there is not exactly one number result.
        if (count != 1 || lua_type(L, -1) != HostLua::kNumber) {
            return std::to_string(count) + " results";
        }
        const double value = lua_tonumber(L, -1);
        if (std::isnan(value)) {
            // Tells the 0x7FF8000000000000 NaN apart from any other NaN bit pattern.
            return std::bit_cast<uint64_t>(value) == 0x7FF8000000000000 ? "nan" : "other nan";
        }
        char result[40];
        // %.17g keeps enough digits to show a double exactly, so 2^32 prints as 4294967296.
        std::snprintf(result, sizeof result, "%.17g", value);
        return result;
    }
};

TEST_F(HexLuaFunctions, RowsInRegistrationOrder) {
    // The rows are checked in registration order, both their count and their names.
    ASSERT_EQ(hexLuaFunctions.size(), 3u);
    EXPECT_STREQ(hexLuaFunctions[0].name, "HexToInt32");
    EXPECT_STREQ(hexLuaFunctions[1].name, "HexToUInt32");
    EXPECT_STREQ(hexLuaFunctions[2].name, "HexToInt64");
}

// The parsing itself has its own table; here, what reaches it from Lua.
TEST_F(HexLuaFunctions, ParseTheArgumentAsTheGameConvertsItToText) {
    struct Case {
        const char* function;
        Argument kind;
        const char* argument;
        const char* expected;
    };
    // "ffffffff" reads as -1 for Int32; "100000000" does not fit UInt32 and gives NaN, but fits
    // Int64.
    const Case cases[] = {
        {"HexToInt32", Argument::Text, "ffffffff", "-1"},
        {"HexToUInt32", Argument::Text, "100000000", "nan"},
        {"HexToInt64", Argument::Text, "100000000", "4294967296"},
        {"HexToUInt32", Argument::Number, "10", "16"},  // the game's tostring gives "10"
        {"HexToUInt32", Argument::Table, "", "nan"},
        {"HexToInt64", Argument::None, "", "nan"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(call(c.function, c.kind, c.argument), c.expected)
            << c.function << "(" << c.argument << ")";
    }
}

}  // namespace
