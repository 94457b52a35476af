/*
 * Plays the game's side of its debug module. It places a build's look-up code in this image, where
 * a plug-in can find it, and runs a logic thread that calls the module's functions.
 * placeDebugModuleCallSite checks the assembled code against the build's known bytes, copies it,
 * writes the two names and the import slot, and returns entry points into the copy. Each tick,
 * GameLogicLoop's thread re-reads the handle global and looks the functions up again through that
 * code when the handle changed. It then runs the calls other threads queued and runs zero, one or
 * kFastFramesPerTick frames. One mutex guards the status, the queue and the counters, and one
 * condition variable wakes both sides.
 */
#include "hostgame/game/game_debug_module.h"

#include <atomic>
#include <cstring>
#include <stdexcept>

// game_debug_call_sites.S
extern "C" uint8_t host_debug_call_site_A[], host_debug_call_site_A_named[],
    host_debug_call_site_A_end[];
extern "C" uint8_t host_debug_call_site_B[], host_debug_call_site_B_named[],
    host_debug_call_site_B_end[];
// Incremented by the assembled code; read only through debugCallSiteRuns.
extern "C" uint32_t g_debugCallSiteRuns;

namespace HostGame {

namespace {

// The code bytes hold the image base 0x400000's addresses: the handle global, the two names and
// the import slot, whose first byte ends the 32.
const KnownBuildCode kBuildA{
    0x9088F0, 0x5CE4C0,
    {0x8B, 0x0D, 0xF0, 0x88, 0xD0, 0x00, 0x85, 0xC9,
     0x74, 0x25, 0x80, 0x7C, 0x24, 0x08, 0x00, 0xB8,
     0x6C, 0x0B, 0xC7, 0x00, 0x75, 0x05, 0xB8, 0x5C,
     0x0B, 0xC7, 0x00, 0x50, 0x51, 0xFF, 0x15, 0x54}};
const KnownBuildCode kBuildB{
    0x91C3C0, 0x5E21A0,
    {0x8B, 0x0D, 0xC0, 0xC3, 0xD1, 0x00, 0x85, 0xC9,
     0x74, 0x25, 0x80, 0x7C, 0x24, 0x08, 0x00, 0xB8,
     0x0C, 0x31, 0xC8, 0x00, 0x75, 0x05, 0xB8, 0xFC,
     0x30, 0xC8, 0x00, 0x50, 0x51, 0xFF, 0x15, 0x54}};

// The game casts what GetProcAddress gives back to the function's own type.
template <typename Function>
void castTo(Function& function, FARPROC found) {
    // Going through void* turns the returned FARPROC into the target pointer type; calling it is
    // only valid when the exported function really has that signature.
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(found));
}

template <typename Function>
void lookUpAs(Function& function, ProcAddressLookUp lookUp, HMODULE module, const char* name) {
    castTo(function, lookUp(module, name));
}

// The game's data at an absolute address the code holds at `offset`.
template <typename T>
T* addressIn(const uint8_t* code, std::size_t offset) {
    // The operand is a 32-bit absolute address inside the code bytes, copied out with memcpy since
    // it need not be aligned, then widened to a pointer.
    uint32_t address = 0;
    std::memcpy(&address, code + offset, sizeof address);
    return reinterpret_cast<T*>(static_cast<uintptr_t>(address));
}

// Where the code holds the addresses of the game's two names and of its import slot.
constexpr std::size_t kWithPauseNameOperand = 16;
constexpr std::size_t kPlainNameOperand = 23;
constexpr std::size_t kImportSlotOperand = 31;

// The loop's look-ups, each through the call site's code.
DebugModuleFunctions lookUpThroughCallSite(const DebugModuleCallSite& site) {
    DebugModuleFunctions functions;
    // Both of the game's two names go through the picked entry, with the flag choosing which one;
    // the other five go through the named entry with a name given here.
    castTo(functions.appendMessageAndPause, site.pickedLookUp(nullptr, true));
    castTo(functions.appendMessage, site.pickedLookUp(nullptr, false));
    castTo(functions.appendAIMessage, site.namedLookUp("AppendAIMessage"));
    castTo(functions.setFrameNumber, site.namedLookUp("SetFrameNumber"));
    castTo(functions.canAppContinue, site.namedLookUp("CanAppContinue"));
    castTo(functions.runAppFast, site.namedLookUp("RunAppFast"));
    castTo(functions.forceAppContinue, site.namedLookUp("ForceAppContinue"));
    return functions;
}

const DebugModuleCallSite& withLookUp(const DebugModuleCallSite& site, ProcAddressLookUp lookUp) {
    // A null look-up keeps the slot pointing at GetProcAddress as placed; any other one overwrites
    // the slot for every user of this call site.
    if (lookUp != nullptr) *site.importSlot = lookUp;
    return site;
}

}  // namespace

const KnownBuildCode& debugModuleCallSiteLayout(DebugModuleBuild build) {
    // Any value other than A gets build B's layout.
    return build == DebugModuleBuild::A ? kBuildA : kBuildB;
}

DebugModuleCallSite placeDebugModuleCallSite(DebugModuleBuild build) {
    const KnownBuildCode& layout = debugModuleCallSiteLayout(build);
    const bool a = build == DebugModuleBuild::A;
    const uint8_t* const begin = a ? host_debug_call_site_A : host_debug_call_site_B;
    const uint8_t* const named = a ? host_debug_call_site_A_named : host_debug_call_site_B_named;
    const uint8_t* const end = a ? host_debug_call_site_A_end : host_debug_call_site_B_end;
    // Compared before anything is placed, so a mismatch between the assembly and the layout's
    // bytes throws with nothing written.
    if (std::memcmp(begin, layout.code.data(), layout.code.size()) != 0) {
        throw std::logic_error("the assembled call site is not the build's known code");
    }

    const PlacedBuildCode placed = placeKnownBuildCode(layout);
    // The copy's length comes from the assembly's end label and need not equal the compared byte
    // count.
    const std::size_t size = static_cast<std::size_t>(end - begin);
    DWORD was = 0;
    // Made writable and executable before the copy; on failure it throws with no bytes copied.
    if (!VirtualProtect(placed.code, size, PAGE_EXECUTE_READWRITE, &was)) {
        throw std::runtime_error("the call site's page cannot be made executable");
    }
    std::memcpy(placed.code, begin, size);
    // Flushed after the copy so the processor runs the new bytes rather than stale ones.
    FlushInstructionCache(GetCurrentProcess(), placed.code, size);
    // The names go to the addresses the copied code's operands hold, so the code pushes them as
    // the game's own would.
    std::strcpy(addressIn<char>(placed.code, kWithPauseNameOperand), "AppendMessageAndPause");
    std::strcpy(addressIn<char>(placed.code, kPlainNameOperand), "AppendMessage");

    DebugModuleCallSite site{reinterpret_cast<HMODULE*>(placed.global), placed.code,
                             addressIn<ProcAddressLookUp>(placed.code, kImportSlotOperand),
                             nullptr, nullptr};
    *site.importSlot = &GetProcAddress;
    castTo(site.pickedLookUp, reinterpret_cast<FARPROC>(placed.code));
    // The named entry lies at the same offset from the copy's start as the named label does from
    // the assembly's start.
    castTo(site.namedLookUp, reinterpret_cast<FARPROC>(placed.code + (named - begin)));
    return site;
}

uint32_t debugCallSiteRuns() {
    // Read through atomic_ref since look-ups in any thread may update the counter.
    return std::atomic_ref(g_debugCallSiteRuns).load();
}

DebugModuleFunctions lookUpDebugFunctions(HMODULE module, ProcAddressLookUp lookUp) {
    DebugModuleFunctions functions;
    // Each name is asked for separately; a null result leaves that pointer null, which tick and
    // makeCall skip.
    lookUpAs(functions.appendMessageAndPause, lookUp, module, "AppendMessageAndPause");
    lookUpAs(functions.appendMessage, lookUp, module, "AppendMessage");
    lookUpAs(functions.appendAIMessage, lookUp, module, "AppendAIMessage");
    lookUpAs(functions.setFrameNumber, lookUp, module, "SetFrameNumber");
    lookUpAs(functions.canAppContinue, lookUp, module, "CanAppContinue");
    lookUpAs(functions.runAppFast, lookUp, module, "RunAppFast");
    lookUpAs(functions.forceAppContinue, lookUp, module, "ForceAppContinue");
    return functions;
}

// withLookUp writes the slot before m_thread starts, so even the first tick looks up through it.
GameLogicLoop::GameLogicLoop(const DebugModuleCallSite& site,
                             std::chrono::milliseconds tickPeriod, ProcAddressLookUp lookUp)
    : m_site(withLookUp(site, lookUp)),
      m_tickPeriod(tickPeriod),
      m_thread(&GameLogicLoop::run, this) {}

GameLogicLoop::~GameLogicLoop() {
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock so run's wait predicate cannot miss it between its check and its
        // sleep.
        m_stopping = true;
    }
    m_changed.notify_all();
    // run checks m_stopping only between ticks, so join waits for any tick in progress to end.
    m_thread.join();
}

GameLogicStatus GameLogicLoop::status() const {
    std::lock_guard lock(m_mutex);
    // Returned by value as a snapshot taken under the lock.
    return m_status;
}

bool GameLogicLoop::waitForTicks(uint64_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    // The target is relative to the count now: with ticks at 40, waitForTicks(10) returns true
    // once ticks reaches 50, or false at the timeout.
    const uint64_t until = m_status.ticks + count;
    return m_changed.wait_for(lock, timeout, [&] { return m_status.ticks >= until; });
}

bool GameLogicLoop::call(GameDebugCall call, const std::string& text) {
    std::unique_lock lock(m_mutex);
    m_pending.push_back({call, text});
    // Tickets number calls in the order asked. tick adds a whole batch to m_callsMade only after
    // making it, so reaching a ticket means this call and every earlier one were made.
    const uint64_t ticket = ++m_callsAsked;
    m_changed.notify_all();
    // On a timeout the call stays queued and may still be made on a later tick.
    return m_changed.wait_for(lock, kHangLimit, [&] { return m_callsMade >= ticket; });
}

void GameLogicLoop::run() {
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        // The lock is released during the tick, which takes the mutex itself only for short
        // sections.
        lock.unlock();
        tick();
        lock.lock();
        // A call asked for meanwhile starts the next tick at once.
        m_changed.wait_for(lock, m_tickPeriod, [&] { return m_stopping || !m_pending.empty(); });
    }
}

void GameLogicLoop::tick() {
    // The plug-in writes the handle from the loader's thread while this one runs.
    const HMODULE handle = std::atomic_ref(*m_site.handleGlobal).load();
    // Any change, including one to null, replaces the whole function set; a null handle clears it
    // so no call reaches a module that is gone.
    if (handle != m_lookedUpHandle) {
        m_functions = handle != nullptr ? lookUpThroughCallSite(m_site) : DebugModuleFunctions{};
        m_lookedUpHandle = handle;
    }

    std::vector<PendingCall> calls;
    {
        std::lock_guard lock(m_mutex);
        // Swapping takes the whole queue at once, so calls queued while these run wait for the
        // next tick.
        calls.swap(m_pending);
    }
    if (!calls.empty()) {
        for (const PendingCall& pending : calls) makeCall(pending);
        {
            std::lock_guard lock(m_mutex);
            // Counted only after every call in the batch has returned, so a waiter in call wakes
            // after its own call ran.
            m_callsMade += calls.size();
        }
        m_changed.notify_all();
    }

    // A paused game runs no frame, whatever RunAppFast would say.
    const bool held = m_functions.canAppContinue && !m_functions.canAppContinue();
    // canAppContinue true and runAppFast true gives 4 frames; canAppContinue false gives 0; with
    // no module both are null, held and fast are false, and 1 frame runs.
    const bool fast = !held && m_functions.runAppFast && m_functions.runAppFast();
    const int frames = held ? 0 : fast ? kFastFramesPerTick : 1;
    int frame = status().frame;  // only this thread changes it
    for (int i = 0; i < frames; ++i) {
        ++frame;
        // Every frame is reported, so a fast tick from frame 10 reports 11, 12, 13 and 14.
        if (m_functions.setFrameNumber) m_functions.setFrameNumber(frame);
    }

    {
        std::lock_guard lock(m_mutex);
        m_status.frame = frame;
        ++m_status.ticks;
        m_status.heldTicks += held ? 1 : 0;
        m_status.fastTicks += fast ? 1 : 0;
        m_status.debugModule = handle != nullptr;
    }
    m_changed.notify_all();
}

void GameLogicLoop::makeCall(const PendingCall& pending) const {
    const DebugModuleFunctions& f = m_functions;
    switch (pending.call) {
        case GameDebugCall::AppendMessageAndPause:
            // A function the module lacks is skipped, yet the call still counts as made.
            if (f.appendMessageAndPause) f.appendMessageAndPause(pending.text.c_str());
            break;
        case GameDebugCall::AppendMessage:
            if (f.appendMessage) f.appendMessage(pending.text.c_str());
            break;
        case GameDebugCall::AppendAIMessage:
            if (f.appendAIMessage) f.appendAIMessage(pending.text.c_str());
            break;
        case GameDebugCall::ForceAppContinue:
            if (f.forceAppContinue) f.forceAppContinue();
            break;
    }
}

}  // namespace HostGame
