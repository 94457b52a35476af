/*
 * Carries window messages from the window procedure to the render thread under one mutex. post
 * merges back-to-back mouse moves into the newest one and lets the full ring drop its oldest
 * entry. takeFrame pops messages in order until one would be a second change the toolkit cannot
 * tell apart in one frame, and moves the pointer as it takes mouse messages. The capture flags go
 * the other way through setCapture and capture.
 */
#include "overlay/toolkit_input_queue.h"

#include "overlay/message_routing.h"
#include "overlay/mouse_capture.h"

#include <algorithm>
#include <utility>

namespace Zo::KV9RudiVeruv {

namespace {

constexpr uint32_t kMouseMove = 0x200;    // WM_MOUSEMOVE
constexpr uint32_t kMouseLeave = 0x2A3;  // WM_MOUSELEAVE

// The signed client coordinates in a mouse message's lParam.
ToolkitPointer pointerIn(intptr_t lParam) {
    // The int16_t casts keep the sign for a pointer left of or above the client area: lParam
    // 0xFFFF0010 gives x 16, y -1.
    return {static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF)};
}

}  // namespace

ToolkitInputQueue g_toolkitInput;

void ToolkitInputQueue::post(const WindowMessage& message) {
    std::lock_guard lock(m_mutex);
    // Only the last queued message is replaced, so a move after a button message stays separate
    // and the click keeps its own position.
    if (message.message == kMouseMove && !m_messages.empty() &&
        m_messages.back().message == kMouseMove) {
        m_messages.back() = message;
        return;
    }
    m_messages.push_back(message);  // when full, the oldest goes
}

std::vector<WindowMessage> ToolkitInputQueue::takeFrame() {
    std::lock_guard lock(m_mutex);
    std::vector<WindowMessage> taken;
    bool buttonChanged = false;
    bool captureLost = false;
    // Each key the frame's messages changed, and whether it went down.
    std::vector<std::pair<uintptr_t, bool>> keysChanged;
    while (!m_messages.empty()) {
        const WindowMessage& next = m_messages.front();
        const bool button = isMouseButtonMessage(next.message);
        const bool pointerMoves = next.message == kMouseMove || next.message == kMouseLeave;
        // For down, move, up queued between frames: down is taken, the move stops the frame, and
        // the move and up wait.
        if (buttonChanged && (button || pointerMoves)) break;
        // Buttons go up at a capture loss, so a later button change needs its own frame.
        if (captureLost && button) break;
        if (isKeyChangeMessage(next.message)) {
            const bool down = isKeyPressMessage(next.message);
            const auto changed =
                std::find_if(keysChanged.begin(), keysChanged.end(),
                             [&next](const auto& key) { return key.first == next.wParam; });
            // A held key's repeated presses leave it as it is: only the opposite change waits.
            if (changed != keysChanged.end() && changed->second != down) break;
            if (changed == keysChanged.end()) keysChanged.emplace_back(next.wParam, down);
        }
        buttonChanged = buttonChanged || button;
        captureLost = captureLost || isMouseCaptureLoss(next.message);
        // Set as messages are taken, so pointer() gives the position of the last taken message,
        // not the last posted one.
        if (button || next.message == kMouseMove) m_pointer = pointerIn(next.lParam);
        if (next.message == kMouseLeave) m_pointer.reset();
        taken.push_back(next);
        m_messages.pop_front();
    }
    return taken;
}

std::vector<WindowMessage> ToolkitInputQueue::takeAll() {
    std::lock_guard lock(m_mutex);
    std::vector<WindowMessage> taken(m_messages.begin(), m_messages.end());
    m_messages.clear();
    return taken;
}

std::optional<ToolkitPointer> ToolkitInputQueue::pointer() const {
    std::lock_guard lock(m_mutex);
    return m_pointer;
}

void ToolkitInputQueue::setPointer(std::optional<ToolkitPointer> pointer) {
    std::lock_guard lock(m_mutex);
    m_pointer = pointer;
}

void ToolkitInputQueue::setCapture(ToolkitCapture capture) {
    std::lock_guard lock(m_mutex);
    m_capture = capture;
}

ToolkitCapture ToolkitInputQueue::capture() const {
    std::lock_guard lock(m_mutex);
    return m_capture;
}

}  // namespace Zo::KV9RudiVeruv
