/*
 * Gathers counts of rendering work and a short log of recent events, and turns both into text for
 * an on-screen overlay. Counting calls raise either plain fields or atomics; counters() merges the
 * atomics and the memory figures into one struct, which overlayLines formats and DrawOverlay
 * passes to an installed painter. Drawing and resetting are hung on the context's hooks when the
 * start-up event fires. The log has its own mutex, while the plain fields have no lock and rely on
 * their callers sharing one thread.
 */
#include "render/RenderStats.h"

#include "frame/RenderWorld.h"

#include "context/Context.h"
#include "context/ContextEvents.h"
#include "context/ContextHooks.h"
#include "core/Error.h"
#include "core/Memory.h"
#include "render/Camera.h"

#include <cstdarg>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>

namespace corelib {

namespace {

struct LogEntry {
    std::string text;
    // Milliseconds since the first logged event; overlayLines shows only entries where this is not
    // 0.
    uint32_t stamp = 0;
};

/// A count that any thread raises, often in tight loops (height queries). Each thread raises a slot of its
/// own with a plain load and store: a locked add would wait for the thread's earlier loads, so that loops
/// of queries missing the cache would each wait for the one before. Threads past the slots share one
/// atomic; reading adds everything up.
class SpreadCount {
public:
    static constexpr int kSlots = 64;

    // The slot variable must belong to the calling thread alone, since the plain load and store
    // below would lose counts with two writers. A negative value means not yet claimed, and kSlots
    // means the shared atomic.
    void add(int& slot) {
        if (slot < 0) {
            // Looking before adding keeps m_claimed from growing with every late thread. Several
            // threads can still pass the check together: if two see 63, they receive 63 and 64,
            // and the second lands on the shared count; min caps anything higher.
            slot = m_claimed.load(std::memory_order_relaxed) < kSlots
                       ? std::min(m_claimed.fetch_add(1, std::memory_order_relaxed), kSlots)
                       : kSlots;
        }
        if (slot < kSlots) {
            std::atomic<uint32_t>& own = m_slots[slot].count;
            own.store(own.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        } else {
            m_shared.fetch_add(1, std::memory_order_relaxed);
        }
    }
    // Threads may go on counting during the sum, so the result is not an exact snapshot. Slots are
    // never handed back, so the counts of finished threads stay included.
    uint32_t total() const {
        uint32_t sum = m_shared.load(std::memory_order_relaxed);
        for (const Slot& s : m_slots) {
            sum += s.count.load(std::memory_order_relaxed);
        }
        return sum;
    }

private:
    // The alignment gives each slot 64 bytes of its own, so that threads do not contend for one
    // cache line where lines are that size.
    struct alignas(64) Slot {
        std::atomic<uint32_t> count{0};
    };
    Slot m_slots[kSlots];
    std::atomic<int> m_claimed{0};
    std::atomic<uint32_t> m_shared{0};
};

// Initialised at compile time, so it can be counted into before any dynamic initialiser has run.
constinit SpreadCount g_heightQueries;
/// This thread's slot of g_heightQueries, -1 before its first query.
constinit thread_local int t_heightQuerySlot = -1;

struct StatsState {
    RenderStats::Counters counters;
    std::atomic<uint32_t> subtypeQueries{0};
    std::atomic<uint32_t> traces{0};
    MemCounters memAtReset = mem_counters();
    // Guards log and firstTick only.
    std::mutex logLock;
    LogEntry log[RenderStats::kLogEntries];
    uint32_t firstTick = 0;
    uint32_t (*tickSource)() = nullptr;
    RenderStats::OverlayPainter painter = nullptr;
};

// Built on first use, which lets code running during static initialisation call in; the language
// makes that first construction thread-safe.
StatsState& state() {
    static StatsState instance;
    return instance;
}

// The 32-bit value wraps after about 49.7 days; unsigned subtraction of two stamps still gives the
// right interval across one wrap.
uint32_t systemTicks() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

constexpr uint32_t kKB = 1024;
constexpr float kLeft = 10.0f;
constexpr float kTop = 60.0f;
constexpr float kLineStep = 10.0f;
constexpr float kGapAfterTotals = 30.0f;

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Text beyond 511 characters is cut off, as vsnprintf keeps the last byte for the terminator.
std::string format(const char* fmt, ...) {
    char buffer[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return buffer;
}

// Turns the running memory totals into amounts since the last ResetFrame, or since the state was
// first built.
void refreshAllocations(StatsState& s) {
    const MemCounters now = mem_counters();
    s.counters.allocations = static_cast<uint32_t>(now.allocations - s.memAtReset.allocations);
    s.counters.releases = static_cast<uint32_t>(now.releases - s.memAtReset.releases);
    s.counters.allocatedBytes = static_cast<uint32_t>(now.allocatedBytes - s.memAtReset.allocatedBytes);
}

/// Gives the context the statistics' frame-end steps when the render context starts up.
class StatsHookInstaller : public accessor {
public:
    StatsHookInstaller() { g_StartUpEvent.Subscribe(this, nullptr, &StatsHookInstaller::startUp); }

private:
    static void startUp(void*) {
        g_contextHooks.drawStatsOverlay = &RenderStats::DrawOverlay;
        g_contextHooks.resetFrameStats = &RenderStats::ResetFrame;
    }
};

StatsHookInstaller g_statsHookInstaller;

}  // namespace

// Null goes back to the steady clock. Set it before the first LogEvent, because later stamps are
// measured from a tick of the source in use then.
void RenderStats::setTickSource(uint32_t (*source)()) { state().tickSource = source; }

uint32_t RenderStats::ticks() {
    StatsState& s = state();
    return s.tickSource ? s.tickSource() : systemTicks();
}

// Returns the shared struct itself, not a copy. The merged values are only as fresh as this call,
// so call again instead of keeping the reference.
RenderStats::Counters& RenderStats::counters() {
    StatsState& s = state();
    refreshAllocations(s);
    s.counters.subtype = s.subtypeQueries.load(std::memory_order_relaxed);
    s.counters.heightQueries = g_heightQueries.total();
    s.counters.traces = s.traces.load(std::memory_order_relaxed);
    return s.counters;
}

// Clears the plain fields and the subtype count and takes a new memory baseline. Height queries
// and traces are not cleared, so they show running totals.
void RenderStats::ResetFrame() {
    StatsState& s = state();
    s.counters = Counters{};
    s.subtypeQueries.store(0, std::memory_order_relaxed);
    s.memAtReset = mem_counters();
}

void RenderStats::CountSubtypeQuery() {
    state().subtypeQueries.fetch_add(1, std::memory_order_relaxed);
}

void RenderStats::CountHeightQuery() {
    g_heightQueries.add(t_heightQuerySlot);
}

void RenderStats::CountTrace() {
    state().traces.fetch_add(1, std::memory_order_relaxed);
}

void RenderStats::CountSprites(uint32_t count) {
    state().counters.sprites += count;
}

void RenderStats::CountVertexLock(uint32_t bytes) {
    Counters& c = state().counters;
    ++c.lockCount;
    c.lockBytes += bytes;
}

// Creation goes into the setData fields, shown as "sd", and CountVertexSetData goes into the
// update fields, shown as "ssd".
void RenderStats::CountVertexCreation(uint32_t bytes) {
    Counters& c = state().counters;
    ++c.setDataCount;
    c.setDataBytes += bytes;
}

void RenderStats::CountVertexSetData(uint32_t bytes) {
    Counters& c = state().counters;
    ++c.updateCount;
    c.updateBytes += bytes;
}

// Keeps the newest entry at index 0 and drops the oldest. Null text is logged as an empty string.
void RenderStats::LogEvent(const char* text) {
    StatsState& s = state();
    const uint32_t t = ticks();
    std::lock_guard<std::mutex> guard(s.logLock);
    if (s.firstTick == 0) {
        s.firstTick = t;
    }
    // Runs from the end so that each entry is moved on before its place is overwritten.
    for (int i = kLogEntries - 1; i > 0; --i) {
        s.log[i] = std::move(s.log[i - 1]);
    }
    std::string entry = text ? text : "";
    if (entry.size() > size_t(kTextMax)) {
        entry.resize(kTextMax);
    }
    s.log[0].text = std::move(entry);
    // With a first tick of 5000, an event at 6250 gets 1250 and is shown as 1.250.
    s.log[0].stamp = t - s.firstTick;
}

// Returns a copy made under the lock, so a later LogEvent cannot change it; an index out of range
// gives an empty string.
std::string RenderStats::logText(int i) {
    StatsState& s = state();
    std::lock_guard<std::mutex> guard(s.logLock);
    return (i >= 0 && i < kLogEntries) ? s.log[i].text : std::string();
}

uint32_t RenderStats::logStamp(int i) {
    StatsState& s = state();
    std::lock_guard<std::mutex> guard(s.logLock);
    return (i >= 0 && i < kLogEntries) ? s.log[i].stamp : 0;
}

// Before frame 1 it writes a memory summary to the log and returns no lines, so DrawOverlay paints
// nothing.
std::vector<RenderStats::Line> RenderStats::overlayLines(int frameCounter, int staticLive0, int staticLive1) {
    StatsState& s = state();
    const Counters c = counters();
    // No producer fills per-category draw records yet, so the primitive and draw-call totals are 0.
    const int prims = 0;
    const int dips = 0;
    std::vector<Line> lines;
    if (frameCounter < 1) {
        LOG(" total_prims : %d, draw calls [%d], \n memory : \n  num_alloc     : %d\n  num_free      : %d\n"
            "  total_alloc   : %dKb\n  cur_alloc     : %dKb",
            prims, dips, int(c.allocations), int(c.releases), int(c.allocatedBytes / kKB), 0);
        return lines;
    }
    float y = kTop;
    // Each call places a line at y and then moves y down by step: the totals sit at 60, 70, 80 and
    // 90, CurTime at 120 and the events from 130.
    auto add = [&](uint8_t r, uint8_t g, uint8_t b, std::string text, float step) {
        lines.push_back({kLeft, y, r, g, b, std::move(text)});
        y += step;
    };
    add(255, 255, 0, format("Eff[%d] sprites[%-5d] trailSprites[%-5d]", int(c.effects), int(c.sprites),
                            int(c.trailSprites)), kLineStep);
    add(255, 255, 0, format("hq[%-5d] trace[%-5d] subtype[%-5d]", int(c.heightQueries), int(c.traces),
                            int(c.subtype)), kLineStep);
    add(255, 255, 0, format("vb : lock[%d/%dKb] sd[%d/%dKb] ssd[%d/%dKb]", int(c.lockCount), int(c.lockBytes / kKB),
                            int(c.setDataCount), int(c.setDataBytes / kKB), int(c.updateCount),
                            int(c.updateBytes / kKB)), kLineStep);
    add(255, 255, 0, format("prims[%d] dips[%d] houses(vis/all)[%d/%d] mem[%d/%dKb] cb[%d/%dKb] [%d/%d]", prims, dips,
                            int(c.housesVisible), int(c.housesTotal), int(c.allocations), int(c.memoryBytes / kKB),
                            int(c.cbCount), int(c.cbBytes / kKB), staticLive0, staticLive1), kGapAfterTotals);
    uint32_t first;
    {
        // Holds the lock only to copy the value, so it is free while ticks() runs and can be taken
        // again below; std::mutex must not be locked twice by one thread.
        std::lock_guard<std::mutex> guard(s.logLock);
        first = s.firstTick;
    }
    add(128, 0, 0, format("CurTime[%.3f]", double(ticks() - first) / 1000.0), kLineStep);
    std::lock_guard<std::mutex> guard(s.logLock);
    for (const LogEntry& e : s.log) {
        if (e.stamp != 0) {
            add(255, 255, 255, format("%.3f: %.255s", double(e.stamp) / 1000.0, e.text.c_str()), kLineStep);
        }
    }
    return lines;
}

void RenderStats::setOverlayPainter(OverlayPainter painter) { state().painter = painter; }

void RenderStats::DrawOverlay() {
    OverlayPainter painter = state().painter;
    if (!painter) {
        return;
    }
    const Camera saved = Cam;
    // Without a context, the camera's render size stands in for the viewport.
    const int width = context ? context->getViewport().width : Cam.renderW;
    const int height = context ? context->getViewport().height : Cam.renderH;
    Cam.SetProjection_Ortho2D(0.0f, 0.0f, float(width), float(height), Cam.zNear, Cam.zFar, PROJECTION_2D);
    const RenderWorld::Counters statics = RenderWorld::staticCounters();
    const std::vector<Line> lines = overlayLines(g_frameCounter, statics.staticEntities, statics.recordsInUse);
    if (!lines.empty()) {
        painter(lines);
        Context::renderFlush();  // the text is queued: draw it under the overlay's own projection
    }
    // Restoring Cam is not enough by itself; the call after it hands the restored camera to the
    // context, so later drawing does not keep the overlay's projection.
    Cam = saved;
    Camera::ApplyCurrentToContext();
}

}  // namespace corelib
