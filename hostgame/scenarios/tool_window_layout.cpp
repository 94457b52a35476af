/*
 * Writes an imgui.ini that puts each overlay tool window at a fixed place, and drives a mouse on
 * the game's window by sending it messages, with one frame drawn after each message. The file has
 * to exist before the overlay starts, or the widget points in the header are wrong. Both click and
 * drag start with moveTo, so the pointer and the hover state already agree when the button goes
 * down.
 */
#include "hostgame/scenarios/tool_window_layout.h"

#include "hostgame/scenarios/overlay_game.h"
#include "overlay/bezier_inspector.h"
#include "overlay/camera_control_window.h"
#include "overlay/lua_functions_window.h"
#include "overlay/main_window.h"
#include "overlay/timed_events_window.h"

#include <fstream>

namespace HostGame {

void writeWindowPlace(std::ostream& ini, const char* title, int x, int y, int width, int height,
                      bool collapsed) {
    // Each section ends in a blank line. Collapsed is written as 1 or 0.
    ini << "[Window][" << title << "]\nPos=" << x << ',' << y << "\nSize=" << width << ','
        << height << "\nCollapsed=" << (collapsed ? 1 : 0) << "\n\n";
}

void writeToolWindowLayout(const std::filesystem::path& folder) {
    using namespace Zo::KV9RudiVeruv;
    std::ofstream ini(folder / "imgui.ini");
    writeWindowPlace(ini, kMainWindowTitle, 0, 0, 540, 720, false);
    writeWindowPlace(ini, kCameraControlWindowTitle, 540, 0, 420, 720, false);
    writeWindowPlace(ini, kLuaFunctionsWindowTitle, 960, 0, 320, 420, false);
    const WindowPlace& inspector = kBezierInspectorPlace;
    writeWindowPlace(ini, kBezierInspectorWindowTitle, inspector.x, inspector.y, inspector.width,
                     inspector.height, false);
    // It starts folded, so only its title bar shows, at y 700.
    writeWindowPlace(ini, kTimedEventsWindowTitle, 960, 700, 320, 20, true);
}

void GameMouse::click(Point at) {
    moveTo(at);
    m_device.window().send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    frame();
    m_device.window().send(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    frame();
}

void GameMouse::drag(Point from, int dx) {
    moveTo(from);
    m_device.window().send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    frame();
    constexpr int kSteps = 4;
    Point at = from;
    for (int step = 1; step <= kSteps; ++step) {
        // The multiplication comes before the division, so the last step lands exactly on from.x +
        // dx. For dx 20, x moves 5, 10, 15 and 20 past from.x.
        at.x = from.x + dx * step / kSteps;
        SetCursorPos(at.x, at.y);
        m_device.window().send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        frame();
    }
    // The release happens where the last move ended, and no button flag is held.
    m_device.window().send(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    frame();
}

void GameMouse::moveTo(Point at) {
    SetCursorPos(at.x, at.y);  // the window's client area starts at the screen's origin
    m_device.window().send(WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    frame();
}

void GameMouse::frame() { m_device.drawFrame(kGameColor); }

}  // namespace HostGame
