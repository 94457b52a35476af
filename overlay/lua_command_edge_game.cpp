#include "overlay/lua_command_edge.h"

#include "overlay/output_log.h"
#include "rudiveruv/lua_chunk_queue.h"

#include <boost/format.hpp>

#include <utility>

namespace Zo::KV9RudiVeruv {

// The window does not wait for its commands. A click that finds the most commands waiting for
// the game is dropped; the first of a row of them is said in the Output log.
LuaCommandEdge gameLuaCommandEdge() {
    return {[](std::string scrambledChunk) {
        // The result is not shown: its future is dropped.
        if (runLuaCode(std::move(scrambledChunk)).queueing != LuaCodeQueueing::firstOverBound) {
            return;
        }
        appendOutputLog((boost::format("Lua 命令：已有 %1% 条在等待游戏执行，本次点击已舍弃") %
                         kMostQueuedLuaCodePerState)
                            .str());
    }};
}

}  // namespace Zo::KV9RudiVeruv
