#include "overlay/mouse_capture.h"

#include <gtest/gtest.h>

using namespace Zo::KV9RudiVeruv;

namespace {

constexpr uint32_t kCancelMode = 0x01F;
constexpr uint32_t kMouseMove = 0x200;
constexpr uint32_t kLeftButtonDown = 0x201;
constexpr uint32_t kLeftButtonUp = 0x202;
constexpr uint32_t kRightButtonDoubleClick = 0x206;
constexpr uint32_t kMiddleButtonUp = 0x208;
constexpr uint32_t kMouseWheel = 0x20A;
constexpr uint32_t kCaptureChanged = 0x215;
constexpr uintptr_t kLeftHeld = 0x01;   // MK_LBUTTON
constexpr uintptr_t kShiftHeld = 0x04;  // MK_SHIFT
constexpr uintptr_t kRightHeld = 0x02;  // MK_RBUTTON

// A press the overlay keeps takes the capture, the release that leaves no button held gives it
// back, and so does the system's request to cancel the window's modes (a dialog comes up),
// whoever keeps it: the toolkit's drag is such a mode.
TEST(MouseCapture, EachMessageTakesGivesBackOrLosesTheCapture) {
    struct Case {
        const char* what;
        uint32_t message;
        uintptr_t wParam;
        bool kept;
        MouseCaptureStep step;
    };
    const Case cases[] = {
        {"a press the overlay keeps", kLeftButtonDown, kLeftHeld, true, MouseCaptureStep::Take},
        {"a double click it keeps", kRightButtonDoubleClick, kRightHeld, true,
         MouseCaptureStep::Take},
        {"a press for the game", kLeftButtonDown, kLeftHeld, false, MouseCaptureStep::None},
        {"the last release", kLeftButtonUp, kShiftHeld, false, MouseCaptureStep::GiveBack},
        {"a release, the right button still held", kMiddleButtonUp, kRightHeld, true,
         MouseCaptureStep::None},
        {"the capture taken away", kCaptureChanged, 0, false, MouseCaptureStep::Lost},
        {"the window's modes cancelled", kCancelMode, 0, false, MouseCaptureStep::GiveBack},
        {"a move while held", kMouseMove, kLeftHeld, true, MouseCaptureStep::None},
        {"a wheel", kMouseWheel, 0, true, MouseCaptureStep::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(mouseCaptureStep(c.message, c.wParam, c.kept), c.step);
    }
}

}  // namespace
