#pragma once
/// The render statistics: per-frame counters raised while a frame is made, a log of the 16 newest
/// timestamped events (the texture loader reports each file it loads) and the text of the on-screen
/// overlay. `ResetFrame` clears the counters at frame end. The allocation counters are the allocator's
/// own, counted from the last reset.
///
/// Counters are plain integers raised without a lock, on the render thread; their values are indicative.
/// Ground-type queries also come from background jobs, so they are counted apart (`CountSubtypeQuery`,
/// any thread) and copied into `subtype` when the counters are read. `LogEvent` may be called from any
/// thread; the log has a lock of its own. The overlay is drawn by whoever owns the fonts
/// through `overlayLines`, which gives the lines and their colours.

#include <cstdint>
#include <string>
#include <vector>

namespace corelib {

class RenderStats {
public:
    static constexpr int kLogEntries = 16;
    static constexpr int kTextMax = 255;

    struct Counters {
        uint32_t effects = 0, sprites = 0, trailSprites = 0;
        uint32_t allocations = 0, releases = 0, allocatedBytes = 0;
        uint32_t heightQueries = 0, traces = 0, subtype = 0;
        uint32_t lockCount = 0, lockBytes = 0;        ///< vertex-buffer locks
        uint32_t setDataCount = 0, setDataBytes = 0;  ///< vertex-buffer creations (the overlay's "sd")
        uint32_t updateCount = 0, updateBytes = 0;    ///< vertex-buffer SetData calls (the overlay's "ssd")
        uint32_t housesVisible = 0, housesTotal = 0, memoryBytes = 0, cbCount = 0, cbBytes = 0;
    };

    struct Line {
        float x, y;
        uint8_t r, g, b;
        std::string text;
    };

    /// The counters of this frame; the allocation counters are refreshed from the allocator on each call.
    static Counters& counters();
    /// Counts one ground-type query; safe from any thread.
    static void CountSubtypeQuery();
    /// Count one height query and one ray trace of the height field; safe from any thread. These two count
    /// for the life of the process, not per frame.
    static void CountHeightQuery();
    static void CountTrace();
    /// Count one vertex-buffer lock, creation or SetData call with its bytes, for the overlay's "vb" line
    /// (lock, sd and ssd in that order); render thread, per frame.
    static void CountVertexLock(uint32_t bytes);
    /// Count the sprites pushed; render thread, per frame.
    static void CountSprites(uint32_t count);
    static void CountVertexCreation(uint32_t bytes);
    static void CountVertexSetData(uint32_t bytes);
    static void ResetFrame();
    /// Adds an entry; a text longer than 255 characters is cut.
    static void LogEvent(const char* text);
    /// Entry i (0 the newest): its text and its stamp in milliseconds since the first event.
    static std::string logText(int i);
    static uint32_t logStamp(int i);

    /// The overlay's lines for a frame counter, from y = 60 down the screen (10 units a line); before the
    /// first presented frame (frameCounter below 1) the summary goes to the log instead and no line comes back.
    static std::vector<Line> overlayLines(int frameCounter, int staticLive0, int staticLive1);
    /// Draws the overlay into the current target: a 2D projection over the context's viewport, the lines
    /// through the installed painter (the font's owner), the queued drawing flushed (buckets 6, 0, 1, 2, 3, 4,
    /// then reset) while the 2D projection holds, then the whole camera as it was. Nothing without a painter
    /// (no font).
    static void DrawOverlay();
    using OverlayPainter = void (*)(const std::vector<Line>& lines);
    static void setOverlayPainter(OverlayPainter painter);

    /// The millisecond tick source (replaceable in tests); null restores the system's.
    static void setTickSource(uint32_t (*ticks)());
    static uint32_t ticks();
};

}  // namespace corelib
