#include "rudiveruv/process_end.h"

#include <windows.h>

// ntdll's own answer; no SDK header declares it.
extern "C" __declspec(dllimport) BOOLEAN NTAPI RtlDllShutdownInProgress();

namespace Zo::KV9RudiVeruv {

bool loaderShutdownBegun() { return RtlDllShutdownInProgress() != FALSE; }

}  // namespace Zo::KV9RudiVeruv
