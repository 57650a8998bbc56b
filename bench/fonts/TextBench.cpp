// A line of text measured by the font against the same line measured by summing FreeType's advances of its
// characters; and drawing a line the font has drawn before, ours against queueing the same quads by hand
// straight into the context, with the allocations made during the loop counted.

#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/TextureManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "context/D3D11context.h"
#include "fonts/CodePage.h"
#include "fonts/QuadBatch.h"
#include "fonts/TTTextureBFont.h"
#include "fonts/TTTextureFont.h"
#include "frame/RenderQueue.h"
#include "frame/hdr/HDR.h"
#include "render/Camera.h"
#include "render/MeshMaterial.h"
#include "render/TRenderManager.h"
#include "sfs/SFS.h"
#include "support/AllocationCount.h"
#include "support/LogCapture.h"
#include "support/OffscreenContext.h"

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

using namespace corelib;

// Sets the engine's text measuring and drawing beside plain counterparts, paired by the "/ours"
// and "/peer" ending of their registered names. The benchmarks share one Scene, built by the first
// call of scene(), which each makes before its timed loop so that setup is not measured. The
// measuring pair reports a width in pixels as its checksum. The drawing ones queue the line and
// empty the draw buckets every round, so they time queueing and not a flush.
const std::u16string kLine = u"IAS 142 kt  ALT 1520 m  HDG 270  \u041A\u0423\u0420\u0421 270";

/// A created context with the engine's layers and the stock fonts.
struct Scene {
    // Declared first, so it is constructed before the constructor's body runs and destroyed after
    // the destructor's: setup and teardown both log into it.
    dornel::test::LogCapture log;  ///< the engine's log lines stay out of the report
    TTGlyphFont* sans = nullptr;
    TTGlyphFont* all = nullptr;
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    Scene() {
        dornel::test::mapStockAssets();
        // Holds Mesa's software rasteriser to one thread; it has to be set before the context is
        // created, as the driver reads it while starting.
        setenv("LP_NUM_THREADS", "1", 1);
        dornel::test::installRenderCoreHooks();
        CodePage::Start();
        Context::initStartUp();
        if (const char* error = dornel::test::createOffscreen(u"bench", 256, 64)) {
            throw std::runtime_error(error);
        }
        GetRenderQueue().CreateDynamicBuffers();
        Cam.SetProjection_Ortho2D(0, 0, 256, 64, -1, 1, PROJECTION_2D);
        Camera::ApplyCurrentToContext();
        sans = dynamic_cast<TTGlyphFont*>(TTFont::get("sans"));
        all = dynamic_cast<TTGlyphFont*>(TTFont::get("sansAll"));
        // dynamic_cast gives null both for a null font and for one of another type, so this one
        // test covers both.
        if (!sans || !all) {
            throw std::runtime_error("the stock fonts did not load");
        }
        FT_Init_FreeType(&library);
        // FreeType returns nonzero on failure, and the size is set only if the face opened. The
        // size is in 64ths of a point: 10 points at 96 dpi is 10 * 96 / 72, about 13.3 pixels. The
        // path is relative, so the working directory matters.
        if (FT_New_Face(library, "assets/core/font/DejaVuSans.ttf", 0, &face) ||
            FT_Set_Char_Size(face, 0, 10 * 64, 96, 96)) {
            throw std::runtime_error("the face did not open");
        }
    }
    ~Scene() {
        // The face goes before its library, since FT_Done_FreeType frees the faces still open and
        // the handle would then dangle.
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        sans->Unlink();
        all->Unlink();
        dornel::test::closeOffscreen();
        CodePage::Stop();
        SFS_ClearPathMap();
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_MeasureLine_ours(benchmark::State& state) {
    Scene& s = scene();
    double sum = 0;
    for (auto _ : state) {
        const float width = s.sans->width(kLine.c_str(), 0, int(kLine.size()), int(kLine.size()));
        benchmark::DoNotOptimize(width);
        sum += width;
    }
    // Each round adds the same width, so the mean is the width of the line.
    state.counters["checksum"] = sum / double(state.iterations());
}
BENCHMARK(BM_MeasureLine_ours)->Name("MeasureLine/ours");

void BM_MeasureLine_peer(benchmark::State& state) {
    Scene& s = scene();
    double sum = 0;
    for (auto _ : state) {
        FT_Fixed total = 0;
        for (char16_t c : kLine) {
            FT_Fixed advance = 0;
            // A space is measured with the advance of 'l'. Each UTF-16 unit is looked up as a
            // whole character, which holds for this line but not for surrogate pairs.
            FT_Get_Advance(s.face, FT_Get_Char_Index(s.face, c == u' ' ? u'l' : c), FT_LOAD_DEFAULT, &advance);
            total += advance;
        }
        benchmark::DoNotOptimize(total);
        // Scaled advances come in 16.16 fixed point, so 65536 is one pixel.
        sum += double(total) / 65536.0;
    }
    state.counters["checksum"] = sum / double(state.iterations());
}
BENCHMARK(BM_MeasureLine_peer)->Name("MeasureLine/peer");

/// Drawing a seen line: the texture font and the on-demand font, queued and dropped each round.
void drawSeen(benchmark::State& state, TTGlyphFont* font) {
    font->output(0xFFFFFFFFu, 2, 20, 0.5f, kLine.c_str(), 0, int(kLine.size()), -1);  // rasterised once
    ResetDrawBuckets();
    // Read after the first draw, so what that draw allocates is left out. The counter below is the
    // total over all rounds, not a figure per round.
    const uint64_t before = dornel::test::allocationCount();
    for (auto _ : state) {
        font->output(0xFFFFFFFFu, 2, 20, 0.5f, kLine.c_str(), 0, int(kLine.size()), -1);
        ResetDrawBuckets();
    }
    state.counters["allocations"] = double(dornel::test::allocationCount() - before);
    state.counters["checksum"] = double(kLine.size());
}

void BM_DrawSeenLine_ours(benchmark::State& state) { drawSeen(state, scene().sans); }
BENCHMARK(BM_DrawSeenLine_ours)->Name("DrawSeenLine/ours");

void BM_DrawSeenOnDemandLine_ours(benchmark::State& state) { drawSeen(state, scene().all); }
BENCHMARK(BM_DrawSeenOnDemandLine_ours)->Name("DrawSeenOnDemandLine/ours");

/// The same quads queued straight into the context's triangle batching, without layout or lookups.
void BM_DrawSeenLine_peer(benchmark::State& state) {
    Scene& s = scene();
    // An unchecked cast: "sans" must be a TTTextureFont.
    auto* sans = static_cast<TTTextureFont*>(s.sans);
    // Room for 64 quads; the line's 41 characters, spaces included, take 164 vertices and 246
    // indices. A longer kLine needs larger arrays.
    static ImmediateVertex vertices[4 * 64];
    static uint16_t indices[6 * 64];
    const int quads = int(kLine.size());
    for (int i = 0; i < quads; ++i) {
        // Two triangles sharing the diagonal from corner 0 to corner 3: quad 1 gives 4, 5, 7 and
        // 4, 7, 6.
        const uint16_t q[6] = {uint16_t(4 * i), uint16_t(4 * i + 1), uint16_t(4 * i + 3),
                               uint16_t(4 * i), uint16_t(4 * i + 3), uint16_t(4 * i + 2)};
        std::copy(q, q + 6, indices + 6 * i);
        for (int k = 0; k < 4; ++k) {
            // Bit 0 of k picks the right edge and bit 1 the far one in y: for quad 1, k = 3 lands
            // at x = 8 + 7 = 15, y = 20 + 9 = 29.
            vertices[4 * i + k] = ImmediateVertex{float(8 * i + (k & 1) * 7), float(20 + (k >> 1) * 9), 0.5f,
                                                  0xFFFFFFFFu, 0, 0, {0, 0, 0}, 0};
        }
    }
    const uint64_t before = dornel::test::allocationCount();
    for (auto _ : state) {
        // The last argument counts triangles, not indices: 82 for 41 quads.
        Context::batchTriangles(sans->Page(0)->Queued(), Context::kDrawNone, vertices, 4 * quads, indices, 2 * quads);
        ResetDrawBuckets();
    }
    state.counters["allocations"] = double(dornel::test::allocationCount() - before);
    state.counters["checksum"] = double(kLine.size());
}
BENCHMARK(BM_DrawSeenLine_peer)->Name("DrawSeenLine/peer");
// The same function under a second name, so the on-demand font's row has a peer too.
BENCHMARK(BM_DrawSeenLine_peer)->Name("DrawSeenOnDemandLine/peer");

}  // namespace
