#pragma once

// Lua text that another thread (the overlay's, on the render thread) wants run in the game's
// Lua state waits here: Lua 4.0 is not thread-safe, so only the thread the game runs that
// state's scripts on runs it, at a moment it is between script calls. Each text waits for the
// state it was sent to, known by its checker counter: the game may make a new state at the
// address of one that ended.

#include "rudiveruv/lua_chunk_runner.h"

#include <cstddef>
#include <future>
#include <string>
#include <utility>
#include <vector>

namespace Zo::KV9RudiVeruv {

// The most texts that wait for one state. A click sends one text of about 3 KB, and the game
// runs what waits at its next read of a global between script calls, so in play hardly any
// wait; they pile up only while the game reads none (its logic paused, a long load). 256 is
// more than anyone clicks in such a stretch, and keeps both what waits (under 1 MB) and the
// run of it inside one read of the game short.
inline constexpr std::size_t kMostQueuedLuaCodePerState = 256;

// What runLuaCode did with a text.
enum class LuaCodeQueueing {
    queued,
    noState,         // there is no state to run it in: dropped
    overBound,       // the most texts wait for the state already: dropped
    firstOverBound,  // the same, and the first one dropped since the state's texts last ran
};

struct SentLuaCode {
    LuaCodeQueueing queueing;
    // The chunk's result once the game's Lua thread has run it in the state; the empty result
    // when it was dropped, or the state ends first. Callers that do not want it drop it.
    std::future<LuaChunkResult> result;
};

// Queues the scrambled text for the remembered state (g_gameLuaState).
SentLuaCode runLuaCode(std::string scrambledCode);

// On the game's Lua thread, called with L at a call the game makes between script calls: when
// L's stack is empty, runs what waits for the state L is, in the order it was sent, which L
// shows by lying at that state's address and holding its checker global; else leaves it for
// the next such call.
void runQueuedLuaCode(LuaState* L);

struct QueuedLuaCode {
    std::string scrambledCode;
    std::promise<LuaChunkResult> result;
};

// Texts taken out of the queue for a state that ended: each gets the empty result, and is
// freed, when this is destroyed, so that the caller answers them after letting go of its locks.
class DroppedLuaCode {
public:
    DroppedLuaCode() = default;
    explicit DroppedLuaCode(std::vector<QueuedLuaCode> chunks) : m_chunks(std::move(chunks)) {}
    DroppedLuaCode(DroppedLuaCode&&) = default;
    DroppedLuaCode& operator=(DroppedLuaCode&&) = delete;
    ~DroppedLuaCode();

private:
    std::vector<QueuedLuaCode> m_chunks;
};

// The state of this checker counter has ended: whatever waits for it leaves the queue in one
// step, never to run.
[[nodiscard]] DroppedLuaCode dropQueuedLuaCode(int counter);

}  // namespace Zo::KV9RudiVeruv
