#pragma once

// A second window of the game window's thread that takes the mouse capture, as a window of the
// game's own that starts a drag would: it lets go of the capture at the left button's release.
// Hidden, so that it is under no pointer and costs nothing to destroy.

#include "hostgame/game/game_window.h"

#include <windows.h>

namespace HostGame {

class CaptureTaker {
public:
    // Throws std::runtime_error when the window cannot be made.
    explicit CaptureTaker(GameWindow& thread);
    ~CaptureTaker();
    CaptureTaker(const CaptureTaker&) = delete;
    CaptureTaker& operator=(const CaptureTaker&) = delete;

    // Takes the capture; to be called on the game window's thread.
    void takeCapture() const { SetCapture(m_window); }

private:
    GameWindow& m_thread;
    HWND m_window = nullptr;
};

}  // namespace HostGame
