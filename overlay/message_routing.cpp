/*
 * Sorts Windows message numbers for the overlay's window procedure: which the toolkit is shown,
 * and which it keeps from the game. messageKind decides the keyboard or mouse group;
 * toolkitKeepsMessage keeps a message only when the toolkit wants that group, while
 * toolkitTakesMessage also passes focus, move, leave, device and capture-loss messages.
 */
#include "overlay/message_routing.h"

#include "overlay/mouse_capture.h"

namespace Zo::KV9RudiVeruv {

namespace {

constexpr uint32_t kSetFocus = 0x007;
constexpr uint32_t kKillFocus = 0x008;
constexpr uint32_t kKeyDown = 0x100;
constexpr uint32_t kKeyUp = 0x101;
constexpr uint32_t kChar = 0x102;
constexpr uint32_t kSysKeyDown = 0x104;
constexpr uint32_t kSysKeyUp = 0x105;
constexpr uint32_t kMouseMove = 0x200;
constexpr uint32_t kFirstMouseButton = 0x201;  // WM_LBUTTONDOWN
constexpr uint32_t kMouseWheel = 0x20A;
constexpr uint32_t kLastButton = 0x20D;       // WM_XBUTTONDBLCLK
constexpr uint32_t kLastMouseButton = 0x20E;  // WM_MOUSEHWHEEL
constexpr uint32_t kDeviceChange = 0x219;
constexpr uint32_t kMouseLeave = 0x2A3;

}  // namespace

MessageKind messageKind(uint32_t message) {
    switch (message) {
    // WM_SYSKEYDOWN is missing on purpose: it is taken by the toolkit but counts as Other, so it
    // always reaches the game.
    case kKeyDown:
    case kKeyUp:
    case kChar:
    case kSysKeyUp:
        return MessageKind::Keyboard;
    default:
        break;
    }
    // The range runs to WM_MOUSEHWHEEL, so both wheels count as mouse messages.
    if (message >= kFirstMouseButton && message <= kLastMouseButton) return MessageKind::Mouse;
    return MessageKind::Other;
}

bool isMouseButtonMessage(uint32_t message) {
    // 0x201 to 0x20D without 0x20A: button downs, ups and double clicks, not WM_MOUSEWHEEL;
    // WM_MOUSEHWHEEL lies above the range.
    return message >= kFirstMouseButton && message <= kLastButton && message != kMouseWheel;
}

bool isKeyChangeMessage(uint32_t message) {
    return isKeyPressMessage(message) || message == kKeyUp || message == kSysKeyUp;
}

bool isKeyPressMessage(uint32_t message) { return message == kKeyDown || message == kSysKeyDown; }

bool toolkitTakesMessage(uint32_t message) {
    switch (message) {
    case kSetFocus:
    case kKillFocus:
    case kSysKeyDown:
    case kMouseMove:
    case kDeviceChange:
    case kMouseLeave:
        return true;
    default:
        break;
    }
    // WM_CAPTURECHANGED is Other, so it is listed apart.
    if (isMouseCaptureLoss(message)) return true;
    return messageKind(message) != MessageKind::Other;
}

bool toolkitKeepsMessage(uint32_t message, bool wantCaptureKeyboard, bool wantCaptureMouse) {
    switch (messageKind(message)) {
    case MessageKind::Keyboard:
        return wantCaptureKeyboard;
    case MessageKind::Mouse:
        return wantCaptureMouse;
    case MessageKind::Other:
        break;
    }
    // A message of kind Other is never kept, whatever the toolkit wants.
    return false;
}

}  // namespace Zo::KV9RudiVeruv
