#include "fonts/FontHooks.h"

#include "context/Context.h"
#include "core/GObj.h"
#include "fonts/CodePage.h"
#include "fonts/TTFont.h"
#include "frame/FrameHooks.h"
#include "render/Camera.h"
#include "render/RenderStats.h"

namespace corelib {
namespace {

constexpr float kOverlayDepth = 0.0f;

TTFont* g_statsFont = nullptr;
bool g_statsFontTried = false;

/// The overlay's colour in the device's byte order (red in the lowest byte), fully opaque.
uint32_t overlayColour(const RenderStats::Line& line) {
    return 0xFF000000u | static_cast<uint32_t>(line.b) << 16 | static_cast<uint32_t>(line.g) << 8 | line.r;
}

void paintStats(const std::vector<RenderStats::Line>& lines) {
    if (!g_statsFontTried) {
        g_statsFontTried = true;
        g_statsFont = TTFont::get("courSmall");
    }
    if (!g_statsFont) {
        return;
    }
    const float top = static_cast<float>(context ? context->getViewport().height : Cam.renderH);
    for (const RenderStats::Line& line : lines) {
        // The lines count down from the top; text space has y upward with y the baseline.
        TTFont::outputA(g_statsFont, overlayColour(line), line.x, top - line.y, kOverlayDepth, line.text.c_str(),
                        static_cast<int>(line.text.size() < 511 ? line.text.size() : 511));
    }
}

}  // namespace

void InstallFontHooks() {
    CodePage::Start();
    RenderStats::setOverlayPainter(&paintStats);
    // The render world's texts are drawn with their fonts in the frame's overlay.
    frameHooks().isFont = [](GObj* object) { return dynamic_cast<TTFont*>(object) != nullptr; };
    frameHooks().fontOutput = [](GObj* font, uint32_t colour, float x, float y, float z, const char16_t* text,
                                 int length) {
        if (auto* f = dynamic_cast<TTFont*>(font)) {
            f->output(colour, x, y, z, text, 0, length, length);
        }
    };
}

void RemoveFontHooks() {
    RenderStats::setOverlayPainter(nullptr);
    frameHooks().isFont = nullptr;
    frameHooks().fontOutput = nullptr;
    GObj::UnlinkB(g_statsFont);
    g_statsFont = nullptr;
    g_statsFontTried = false;
    CodePage::Stop();
}

}  // namespace corelib
