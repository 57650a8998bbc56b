/*
 * Lends pooled render targets to meshes and draws the queued atlas entries into the first atlas
 * target. A pool entry passes from mesh to mesh through GetPreparedTexture, which picks by owner,
 * last use and priority, and tells the old owner before the target changes hands. The atlas pass
 * runs once for each frame slot; when the last slot is drawn, the queued materials get their final
 * texture and the copy program is released. The queue and its material references stay until
 * ReleaseAll, which also resets the slot flags so that a newly built atlas can be drawn.
 */
#include "render/PreparedTextures.h"

#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/Shader.h"
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/Texture.h"
#include "HAL/d3d11/TextureManager.h"
#include "context/Context.h"
#include "core/Error.h"
#include "core/FObj.h"
#include "frame/RenderQueue.h"
#include "render/LightedMesh.h"
#include "render/MatRenderState.h"
#include "render/ShaderParamBlock.h"
#include "render/TexParameters.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace corelib {
namespace {

constexpr const char* kTargetName = "PreparedDiffuseTex";
constexpr const char* kParametersBase = "$core/painters/a.a";
constexpr const char* kParametersFile = "PrepDiffTex.tep";
constexpr const char* kProgramName = "SimpleTex";
constexpr const char* kVertexShader = "$core/shaders/SimpleTexVS";
constexpr const char* kPixelShader = "$core/shaders/SimpleTexPS";
constexpr const char* kFinalTexture = "@asis CockpitLessMIPs $$BlankTexture";
constexpr float kClearColour[4] = {0.0f, 1.0f, 0.0f, 0.0f};
constexpr float kStealFactor = 1.1f;
constexpr int kGpuCountQuery = 35;
constexpr int kVertexStage = 0;
constexpr int kPixelStage = 1;

struct QuadVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
    int16_t extra[4];
};
// DrawAtlasEntries writes QuadVertex values straight into g_quadVertexBlock.bytes, so the struct
// must keep the block's vertex size: 12 + 4 + 8 + 8 = 32 bytes.
static_assert(sizeof(QuadVertex) == QuadVertexBlock::kVertexBytes);

int gpuCount() {
    const int n = context ? context->CheckSupport(kGpuCountQuery) : 1;
    // The count is a modulus for the frame number and a bound for m_slotDone, which has four
    // elements. An answer outside 1 to 4, such as 0, therefore becomes 1.
    return n >= 1 && n <= 4 ? n : 1;
}

int frameCounter() { return g_frameCounter; }

}  // namespace

void (*PreparedTextures::onTargetLost)(LightedMesh* owner, I_RenderBundle* bundle) = nullptr;

std::vector<AtlasMatInfo>& AtlasQueue() {
    static std::vector<AtlasMatInfo> queue;
    return queue;
}

PreparedTextures& GetPreparedTextures() {
    static PreparedTextures prepared;
    return prepared;
}

FObj* PreparedTextureParameters() {
    char path[FObj::kNameBuffer];
    return FObj::MakeFullName(kParametersBase, kParametersFile, path, sizeof path) ? FObj::Get(path) : nullptr;
}

void ApplyParameterSampler(I_RenderBundle* bundle, FObj* parameters) {
    const auto* fields = dynamic_cast<const TexParameters_t*>(parameters);
    I_Texture* texture = bundle ? bundle->GetColorTexture(0) : nullptr;
    if (fields && texture) {
        texture->CreateSamplerState(SamplerOf(fields->sampler));
    }
}

bool PreparedTextures::CreatePreparedPool(int pool, int size, int count) {
    if (pool < 0 || pool >= kPools || size < 1 || count < 0 || !context) {
        return false;
    }
    FObj* parameters = PreparedTextureParameters();
    m_pools[pool].assign(static_cast<std::size_t>(count), Entry{});
    bool made = true;
    for (Entry& entry : m_pools[pool]) {
        try {
            entry.bundle = context->createRenderBundlePair(kTargetName, 0, 0, size, size, HALFORMAT(0), false,
                                                           HALFORMAT(0), true);
        } catch (const char*) {
            entry.bundle = nullptr;
        }
        // The pool keeps its full length after a failure: the entries from this one on have null
        // bundles. GetPreparedTexture can lend such an entry and then returns null, so borrowers
        // must expect that.
        if (!entry.bundle) {
            made = false;
            break;
        }
        ApplyParameterSampler(entry.bundle, parameters);
    }
    GObj::UnlinkB(parameters);
    return made;
}

void PreparedTextures::CreateAll() {
    for (int pool = 0; pool < kPools; ++pool) {
        // Only empty pools are filled, because CreatePreparedPool overwrites the entries without
        // releasing the bundles they hold. Refilling a pool needs ReleaseAll first.
        if (m_pools[pool].empty()) {
            CreatePreparedPool(pool, kPoolSizes[pool], kPoolCounts[pool]);
        }
    }
}

void PreparedTextures::ReleaseAll() {
    for (std::vector<Entry>& pool : m_pools) {
        for (Entry& entry : pool) {
            // The owner is told before the bundle is released, since onTargetLost receives the
            // bundle pointer.
            takeFromOwner(entry);
            if (entry.bundle && context) {
                context->releaseRenderBundlePair(&entry.bundle);
            }
        }
        pool.clear();
    }
    // AtlasMatInfo has no destructor that drops its material reference, so each one is given back
    // by hand before the queue is cleared.
    for (AtlasMatInfo& info : AtlasQueue()) {
        GObj::UnlinkB(info.material);
    }
    AtlasQueue().clear();
    for (I_RenderBundle*& target : m_atlasTargets) {
        if (context) {
            context->releaseRenderBundlePair(&target);
        }
    }
    m_atlasTargets.clear();
    std::fill(std::begin(m_slotDone), std::end(m_slotDone), 0);  // the next atlas is drawn on every slot again
    // Still set when the release comes between two slots of an atlas; otherwise FinishAtlasEntries
    // has already released the program.
    if (m_simpleTex) {
        ReleaseShaderProgram(m_simpleTex);
        m_simpleTex = nullptr;
    }
}

void PreparedTextures::takeFromOwner(Entry& entry) {
    if (!entry.owner) {
        return;
    }
    if (onTargetLost) {
        onTargetLost(entry.owner, entry.bundle);
    }
    entry.owner->SetCachedDiffuse(nullptr);
    entry.owner = nullptr;
}

I_RenderBundle* PreparedTextures::GetPreparedTexture(LightedMesh* mesh, int pool, float priority) {
    if (pool < 0 || pool >= kPools || m_pools[pool].empty()) {
        return nullptr;
    }
    std::vector<Entry>& entries = m_pools[pool];
    const std::size_t n = entries.size();
    Entry* chosen = nullptr;
    // An unowned target is preferred, so nobody loses one needlessly. Both searches stop before
    // the last entry, which is kept as the fallback: in a pool of eight they look at 0 to 6, and
    // in a pool of one they look at nothing, so its single target is lent at once.
    for (std::size_t i = 0; i + 1 < n && !chosen; ++i) {
        if (!entries[i].owner) {
            chosen = &entries[i];
        }
    }
    for (std::size_t i = 0; i + 1 < n && !chosen; ++i) {
        // A lower number is the better priority. A target last lent in frame 10 is still held in
        // frame 11 and open to others from frame 12. Within that time a newcomer of priority 10
        // takes it from a holder of 12 (12 > 11) but not from one of 10.5; the margin keeps meshes
        // of nearly equal priority from swapping targets each frame.
        if (entries[i].frame + 1 < frameCounter() || entries[i].priority > kStealFactor * priority) {
            chosen = &entries[i];
        }
    }
    if (!chosen) {
        chosen = &entries[n - 1];
    }
    if (chosen->owner && chosen->owner != mesh) {
        FlushDrawBucket(context, kBucketLand);  // queued geometry may still sample the target
        FlushDrawBucket(context, 0);
        takeFromOwner(*chosen);
    }
    chosen->priority = priority;
    chosen->frame = frameCounter();
    chosen->owner = mesh;
    if (chosen->bundle) {
        chosen->bundle->ResetCleared();  // the new owner fills it on every frame slot
    }
    return chosen->bundle;
}

void PreparedTextures::GiveBack(LightedMesh* mesh, int pool) {
    if (pool < 0 || pool >= kPools) {
        return;
    }
    for (Entry& entry : m_pools[pool]) {
        // Unlike takeFromOwner, this calls neither onTargetLost nor SetCachedDiffuse, so the
        // mesh's cached diffuse is left to the caller.
        if (entry.owner == mesh) {
            entry.owner = nullptr;
        }
    }
}

void PreparedTextures::DrawAtlasEntries() {
    auto* quad = reinterpret_cast<QuadVertex*>(g_quadVertexBlock.bytes);
    static const uint32_t kIndices[6] = {0, 3, 1, 0, 2, 3};
    for (AtlasMatInfo& info : AtlasQueue()) {
        if (m_simpleTex && m_simpleTex->shaders[kPixelStage]) {
            m_simpleTex->shaders[kPixelStage]->SetParameter("Tex", SPT_SAMPLER, info.sourceTexture, 0);
        }
        // Maps atlas fractions with a top-left origin to clip space, where y points up. An entry
        // at x = y = 0.25 with width = height = 0.5 covers x from -0.5 to 0.5 and y from 0.5 down
        // to -0.5.
        const float x0 = 2 * info.x - 1, x1 = x0 + 2 * info.width;
        const float y0 = 1 - 2 * info.y, y1 = y0 - 2 * info.height;
        const float corners[4][4] = {{x0, y0, 0, 0}, {x1, y0, 1, 0}, {x0, y1, 0, 1}, {x1, y1, 1, 1}};
        for (int k = 0; k < 4; ++k) {
            quad[k] = QuadVertex{corners[k][0], corners[k][1], 0.0f, 0xFFFFFFFFu, corners[k][2], corners[k][3],
                                 {0, 0, 0, 0}};
        }
        if (BindCurrentProgram()) {
            DrawImmediateQuad(kIndices);
        }
    }
}

void PreparedTextures::FinishAtlasEntries() {
    for (AtlasMatInfo& info : AtlasQueue()) {
        if (info.params && !info.params->ParseValue("diffuseTexture", kFinalTexture, dynamic_cast<FObj*>(info.material))) {
            WARNING("%s: param %s not found.", info.materialName.c_str(), "diffuseTexture");
        }
        // The source is dropped only here, after the last slot, because DrawAtlasEntries samples
        // it again for each slot.
        info.sourceTexture = nullptr;
    }
    if (m_simpleTex) {
        ReleaseShaderProgram(m_simpleTex);
        m_simpleTex = nullptr;
    }
}

void PreparedTextures::ProcessPreparedTextures() {
    if (!context || m_atlasTargets.empty() || !m_atlasTargets.front() || AtlasQueue().empty()) {
        return;
    }
    const int gpus = gpuCount();
    // With two slots, frame 10 draws slot 0 and frame 11 draws slot 1; done is then 2 and the
    // entries are finished. With one slot, drawing and finishing happen in the same call.
    const int slot = frameCounter() % gpus;
    if (m_slotDone[slot]) {
        return;
    }
    m_slotDone[slot] = 1;
    int done = 0;
    for (int i = 0; i < gpus; ++i) {
        done += m_slotDone[i];
    }
    if (!m_simpleTex && g_ShaderManager) {
        m_simpleTex = g_ShaderManager->AddProgram(kProgramName, g_ShaderManager->createShader(kVertexShader, kVertexStage, "", 0),
                                                  g_ShaderManager->createShader(kPixelShader, kPixelStage, "", 0),
                                                  nullptr, nullptr, nullptr, nullptr, 0);
    }
    I_RenderBundle* atlas = m_atlasTargets.front();
    if (atlas) {
        context->pushRenderBundle(atlas);
        context->clear(true, kClearColour[0], kClearColour[1], kClearColour[2], kClearColour[3], false, 0.0f, false);
        MatRenderState_t state;  // a plain copy: no depth, no culling
        state.EnableZTest(false);
        state.SetDepthMask(false);
        state.SetCullMode(kCullNone);
        state.Activate();
        if (g_ShaderManager && m_simpleTex) {
            g_ShaderManager->setProgram(m_simpleTex);
        }
        DrawAtlasEntries();
        context->popRenderBundle();
    }
    if (done == gpus) {
        FinishAtlasEntries();
    }
}

}  // namespace corelib
