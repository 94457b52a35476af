// LaterModule.dll: a module the game loads after its plug-ins. It keeps a file open through the
// game's runtime and closes it in its own unload, which the loader runs before the plug-ins'
// (the reverse order of their start), once the process's other threads are gone.
#include <windows.h>

#include <cstdio>

namespace {

using FcloseFunction = int(__cdecl*)(FILE* stream);

FILE* g_keptOpen = nullptr;
FcloseFunction g_fclose = nullptr;

}  // namespace

// Keeps the stream until the unload, which closes it with the runtime's fclose.
extern "C" __declspec(dllexport) void keepOpenUntilUnload(FILE* stream, FcloseFunction fclose) {
    g_keptOpen = stream;
    g_fclose = fclose;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_DETACH && g_keptOpen != nullptr) g_fclose(g_keptOpen);
    return TRUE;
}
