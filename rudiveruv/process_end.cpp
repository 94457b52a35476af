/*
 * Defines the process-ending flag and ends the process's watch using the state lock.
 */
#include "rudiveruv/process_end.h"

#include "rudiveruv/time_pause_state.h"

namespace Zo::KV9RudiVeruv {

std::atomic<bool> g_processEnding{false};

void beginProcessEnd() {
    beginProcessEndWith(g_stateMutex);
}

}  // namespace Zo::KV9RudiVeruv
