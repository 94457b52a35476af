#include "entry/library_start.h"

#include "bridge/entry_boundary.h"
#include "bridge/startup.h"
#include "entry/internal_lua_plugins.h"
#include "overlay/output_log.h"
#include "rudiveruv/process_end.h"

#include <string_view>

namespace Tovek::KV9Lua {

namespace {

// What fails on a game thread after the export has returned goes where the user reads the
// plug-in's own lines. Once the process ends, the Output log may be gone.
void sayInOutputLog(std::string_view line) {
    if (!Zo::KV9RudiVeruv::processEnding()) Zo::KV9RudiVeruv::appendOutputLog(line);
}

}  // namespace

bool startLibrary(const PluginHostApi* host, const WholeModuleScans& scans) {
    // Without a block or its log routine there is nothing to report to: refused before the
    // called-once guard, so the one call stays for a loader that has both.
    if (host == nullptr || host->log == nullptr) return false;
    return runLoggingFailure(
        [host, &scans] {
            runStartup(*host, StartupEdges{internalLuaPlugins(), scans, sayInOutputLog});
        },
        host->log, "Unknown exception");
}

}  // namespace Tovek::KV9Lua
