// wine_desktop_keeper.exe: uses Wine's desktop for a whole test run, so that the desktop
// process is started for it, with its output, and never for a test (scripts/wine-env.sh says
// why). It prints a line once it uses the desktop, then waits until its input ends.

#include <windows.h>

#include <cstdio>

int main() {
    GetDesktopWindow();  // starts the desktop process when there is none yet
    std::puts("using the desktop");
    std::fflush(stdout);
    char buffer[64];
    DWORD read = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &read, nullptr) &&
           read > 0) {
    }
    return 0;
}
