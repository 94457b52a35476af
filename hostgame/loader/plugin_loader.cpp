/*
 * Loads a plug-in DLL and calls its tovek_plugin_init export once, on a fresh thread, with the
 * hook, log and custom data the options choose. While the call runs, g_currentRun and g_options
 * point at the caller's run and options, so hostLog appends to that run. After the join both are
 * cleared, and any later line goes to a mutex-guarded list that hostLogAfterTheCall returns.
 */
#include "hostgame/loader/plugin_loader.h"

#include "bridge/plugin_host_api.h"
#include "hostgame/loader/inline_hook.h"

#include <windows.h>

#include <cstdio>
#include <mutex>
#include <thread>

namespace HostGame {

namespace {

// Non-null only during one export call; null routes hostLog to the later list.
PluginRun* g_currentRun = nullptr;
const PluginRunOptions* g_options = nullptr;

std::mutex g_laterLinesMutex;
std::vector<std::string> g_laterLines;

// The routine is offered only during the export's call: a later call is refused, its line kept
// apart for the scenario's closing check (main.cpp) rather than logged.
void hostLog(const char* text) {
    if (g_currentRun == nullptr) {
        // Locked because a later call may come from any thread the plug-in left running.
        std::lock_guard lock(g_laterLinesMutex);
        g_laterLines.emplace_back(text);
        return;
    }
    if (g_options->echo) std::printf("%s\n", text);
    g_currentRun->log.emplace_back(text);
    if (g_options->onLog) g_options->onLog(text);
}

bool refusingHook(void**, void*) { return false; }

PluginRun callExport(HMODULE module, const char* customData, const PluginRunOptions& options) {
    PluginRun run;
    using Init = bool (*)(const PluginHostApi*);
    auto init = reinterpret_cast<Init>(
        reinterpret_cast<void*>(GetProcAddress(module, "tovek_plugin_init")));
    // A missing export leaves loaded and result false, with no log.
    if (init == nullptr) return run;
    run.loaded = true;
    const HookRoutine hook = options.withoutHook   ? nullptr
                             : options.refuseHooks ? &refusingHook
                                                   : &installInlineHook;
    const PluginHostApi host{hook, options.withoutLog ? nullptr : &hostLog, customData};
    g_currentRun = &run;
    g_options = &options;
    LARGE_INTEGER frequency, begin, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&begin);
    // The host loader calls the export on a thread of its own.
    const std::function<void()> callExport = [&] {
        run.result = init(options.withoutBlock ? nullptr : &host);
    };
    // Joined at once, so the lambdas' references to run, host and options stay valid.
    std::thread([&] {
        if (options.onLoaderThread) {
            options.onLoaderThread(callExport);
        } else {
            callExport();
        }
    }).join();
    QueryPerformanceCounter(&end);
    // For example, 3,000,000 ticks at a frequency of 10,000,000 give 300 ms.
    run.initMs = 1000.0 * static_cast<double>(end.QuadPart - begin.QuadPart) /
                 static_cast<double>(frequency.QuadPart);
    // Cleared only after the join and the timing, so every line sent during the call lands in
    // run.log.
    g_currentRun = nullptr;
    g_options = nullptr;
    return run;
}

}  // namespace

std::vector<std::string> hostLogAfterTheCall() {
    std::lock_guard lock(g_laterLinesMutex);
    // Returns a copy, so the caller reads it without the lock.
    return g_laterLines;
}

PluginRun runPlugin(const std::filesystem::path& dll, const char* customData,
                    const PluginRunOptions& options) {
    HMODULE module = LoadLibraryW(dll.wstring().c_str());
    // A DLL that fails to load gives a default run: loaded false.
    if (module == nullptr) return PluginRun{};
    return callExport(module, customData, options);
}

}  // namespace HostGame
