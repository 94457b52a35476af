/*
 * Makes CaptureTaker's hidden popup window on the game window's thread and destroys it there. Its
 * procedure lets go of the mouse capture when the left button comes up while the window holds it.
 */
#include "hostgame/scenarios/capture_taker.h"

#include <stdexcept>

namespace HostGame {

namespace {

LRESULT CALLBACK takerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONUP && GetCapture() == window) ReleaseCapture();
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

CaptureTaker::CaptureTaker(GameWindow& thread) : m_thread(thread) {
    m_thread.runOnWindowThread([this] {
        // The class is registered at most once per process. If that registration fails, the atom
        // stays 0, so this and every later construction throw.
        static const ATOM atom = [] {
            WNDCLASSEXW windowClass{};
            windowClass.cbSize = sizeof windowClass;
            windowClass.lpfnWndProc = takerProcedure;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.lpszClassName = L"HostGameCaptureTaker";
            return RegisterClassExW(&windowClass);
        }();
        if (atom == 0) return;
        m_window = CreateWindowExW(0, L"HostGameCaptureTaker", L"capture taker", WS_POPUP, 0, 0,
                                   10, 10, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    });
    if (m_window == nullptr) throw std::runtime_error("the capture taker's window was not made");
}

CaptureTaker::~CaptureTaker() {
    // The handle is copied so the lambda reads no member through this.
    const HWND window = m_window;
    m_thread.runOnWindowThread([window] { DestroyWindow(window); });
}

}  // namespace HostGame
