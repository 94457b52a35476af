/*
 * Checks that the state guards put shared globals back even when a fatal assertion ends a function
 * early. Each test sets known values under an outer guard. It then runs a helper that takes its
 * own guard, changes the globals and stops at FAIL(), and afterwards checks that the earlier
 * values are still there. FAIL() returns from the helper, so only the inner guard's destructor can
 * restore the values, while the outer guard restores the state from before the test. On Windows, a
 * third test moves owned objects aside and brings them back, and restores the replay capture.
 */
#include "tests/folder_state_guard.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

using namespace Zo::KV9RudiVeruv;

namespace {

// A test that changes the state and then stops at a failed assertion.
void changeOverlayStateAndFail() {
    // Declared before any change, so its destructor runs when FAIL() returns and undoes every
    // change below.
    const OverlayStateGuard guard;
    g_hotkeyPause = 'Q';
    g_cameraProfiles.assign(3, CameraProfile{});
    g_currentProfile.description = "changed";
    g_configStatusText = "changed";
    g_outputLog.push_back(OutputLogEntry{"changed"});
    g_playerColorTable.colorValue = 0x123456;
    // The queued message and the pointer belong to the guarded toolkit-input state as well.
    g_toolkitInput.post(WindowMessage{0x100, 'Q', 0});
    g_toolkitInput.setPointer(ToolkitPointer{9, 9});
    // EXPECT_FATAL_FAILURE needs exactly one fatal failure whose message contains "stops here".
    FAIL() << "stops here";
}

void changeTimePauseStateAndFail() {
    // Guards the time-pause globals changed below, which the overlay guard does not cover.
    const RudiVeruvStateGuard guard;
    g_rudiVeruvd = true;
    g_gameTime = 99.0;
    g_fastForwardTarget = 12.0f;
    g_processEnding = true;
    FAIL() << "stops here";
}

}  // namespace

TEST(FolderStateGuard, PutsTheOverlaysStateBackWhenAnAssertionEndsTheTest) {
    // The lock is taken before outer is constructed, so it is released only after outer's
    // destructor has restored the state.
    std::lock_guard lock(g_stateMutex);
    const OverlayStateGuard outer;
    g_hotkeyPause = 'P';
    g_cameraProfiles.assign(1, CameraProfile{});
    g_currentProfile.description = "kept";
    g_configStatusText = "kept";
    // Cleared before the push so the log holds exactly one entry, which the size check after the
    // failure depends on.
    g_outputLog.clear();
    g_outputLog.push_back(OutputLogEntry{"kept"});
    g_playerColorTable.colorValue = 0xABCDEF;
    // Drains anything already queued, so afterwards the queue holds only the message posted next.
    g_toolkitInput.takeAll();
    g_toolkitInput.post(WindowMessage{0x200, 0, 7});
    g_toolkitInput.setPointer(ToolkitPointer{3, 4});

    // The macro absorbs the helper's fatal failure so this test goes on. Its statement may not use
    // local variables, which is why the changes live in a free function.
    EXPECT_FATAL_FAILURE(changeOverlayStateAndFail(), "stops here");

    EXPECT_EQ(g_hotkeyPause, 'P');
    EXPECT_EQ(g_cameraProfiles.size(), 1u);
    EXPECT_EQ(g_currentProfile.description, "kept");
    EXPECT_EQ(g_configStatusText, "kept");
    ASSERT_EQ(g_outputLog.size(), 1u);
    EXPECT_EQ(g_outputLog[0].text, "kept");
    EXPECT_EQ(g_playerColorTable.colorValue, 0xABCDEF);
    // takeAll both returns the queue and empties it, so this check leaves nothing queued.
    const std::vector<WindowMessage> queued = g_toolkitInput.takeAll();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].lParam, 7);
    ASSERT_TRUE(g_toolkitInput.pointer().has_value());
    EXPECT_EQ(g_toolkitInput.pointer()->x, 3);
    EXPECT_EQ(g_toolkitInput.pointer()->y, 4);
}

TEST(FolderStateGuard, PutsTheTimePauseStateBackWhenAnAssertionEndsTheTest) {
    const RudiVeruvStateGuard outer;
    g_rudiVeruvd = false;
    g_gameTime = 4.0;
    g_fastForwardTarget = -1.0f;
    g_processEnding = false;

    EXPECT_FATAL_FAILURE(changeTimePauseStateAndFail(), "stops here");

    // Read through load(), as these two globals are atomics.
    EXPECT_FALSE(g_rudiVeruvd.load());
    EXPECT_EQ(g_gameTime, 4.0);
    EXPECT_EQ(g_fastForwardTarget, -1.0f);
    EXPECT_FALSE(g_processEnding.load());
}

#ifdef _WIN32
// An owned object waits aside while the test runs without one, and comes back over whatever the
// test left; the replay capture's fields come back under its own lock.
TEST(FolderStateGuard, TakesOwnedObjectsAsideAndBringsThemBack) {
    using namespace Tovek::KV9Lua;
    const BridgeStateGuard outer;
    g_setglobalCallbacks = std::make_unique<SetglobalCallbacks>();
    const SetglobalCallbacks* const kept = g_setglobalCallbacks.get();
    {
        const BridgeStateGuard guard;
        // The inner guard takes the owned object aside, so inside its scope the pointer starts out
        // null.
        EXPECT_EQ(g_setglobalCallbacks, nullptr);
        g_setglobalCallbacks = std::make_unique<SetglobalCallbacks>();
    }
    // Comparing addresses, and not merely checking for non-null, shows that the original object
    // came back over the one made inside.
    EXPECT_EQ(g_setglobalCallbacks.get(), kept);

    const RudiVeruvStateGuard rudiVeruvOuter;
    {
        // The capture's fields are only touched with its mutex held. The reset and the mode give
        // the baseline the inner guard must restore.
        std::lock_guard lock(g_replayCapture.mutex);
        resetReplayCapture();
        g_replayCapture.gameMode = 2;
    }
    {
        // The guard is declared before the lock, so the lock is released before the guard's
        // destructor restores the capture under that same mutex.
        const RudiVeruvStateGuard guard;
        std::lock_guard lock(g_replayCapture.mutex);
        g_replayCapture.gameMode = 3;
        g_replayCapture.buffer = "changed";
    }
    // Declared last, so it is released before rudiVeruvOuter restores the capture at the end of
    // the test.
    std::lock_guard lock(g_replayCapture.mutex);
    EXPECT_EQ(g_replayCapture.gameMode, 2);
    // Empty because resetReplayCapture cleared the buffer before the baseline was set.
    EXPECT_TRUE(g_replayCapture.buffer.empty());
}
#endif
