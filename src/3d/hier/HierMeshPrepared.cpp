// The prepared diffuse texture of a hierarchical mesh: its diffuse, overlay and age layers and its surface
// marks drawn once into a target borrowed from the render manager, for the texture level of the LOD drawn,
// and drawn again only when the content key (the marks' checksum, the layers' textures and contents, the
// aging value) changes or the target went to another mesh.
#include "3d/hier/HierMeshObj.h"
#include "3d/marks/Markings.h"
#include "HAL/d3d11/RenderBundle.h"
#include "HAL/d3d11/Texture.h"
#include "context/Context.h"
#include "frame/DrawPass.h"
#include "frame/RenderQueue.h"
#include "render/MatTexture.h"
#include "render/MeshMaterial.h"
#include "render/PersonalParams.h"
#include "render/PreparedTextures.h"
#include "render/ShaderParamBlock.h"
#include "render/ShaderParamSources.h"
#include "render/TRenderManager.h"
#include "sfs/Fingerprint.h"

#include <cmath>
#include <cstring>

namespace corelib {

namespace {

// Draws a mesh's diffuse layers and marks into a borrowed target and publishes the result as the
// mesh's cached diffuse. PrepareDiffuse runs the sequence: it picks the texture level, hashes the
// content with PreparedKey, gives the target back or resets it, borrows one when none is held, and
// lets FillPrepared draw. The target, its pool and its key are cleared together, because later
// calls compare against them. From level kFirstUnpreparedPool on, no target is held and the plain
// diffuse is published instead.
constexpr uint32_t kNoMarksKey = 255;
constexpr int kFirstUnpreparedPool = 4;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr int kTempBucket = 5;

ImmediateVertex corner(float x, float y, float u, float v, uint32_t colour) {
    ImmediateVertex out;
    std::memset(&out, 0, sizeof out);
    out.x = x;
    out.y = y;
    out.colour = colour;
    out.u = u;
    out.v = v;
    return out;
}

/// A lost target: the render manager gave it to another mesh, so this one forgets it.
void forgetLostTarget(LightedMesh* owner, I_RenderBundle* bundle) {
    // The cast drops a null owner or another kind of mesh. The comparison drops a notice about a
    // target this mesh no longer holds, so a newer one is kept.
    if (auto* mesh = dynamic_cast<HierMeshObj*>(owner); mesh && mesh->PreparedTarget() == bundle) {
        mesh->ForgetPreparedTarget();
    }
}

}  // namespace

void HierMeshObj::GiveBackPrepared() {
    if (m_preparedBundle) {
        // The pool must still be the one the target was borrowed from, so this call comes before
        // the fields are reset.
        GetPreparedTextures().GiveBack(this, m_preparedPool);
    }
    m_preparedBundle = nullptr;
    m_preparedPool = -1;
    m_preparedKey = 0;
}

uint32_t HierMeshObj::PreparedKey(I_Texture* const layers[3], float aging) const {
    // The marks' checksum seeds the running CRC, and each present layer then adds its address and
    // content counter. A texture that is refilled in place therefore changes the key although its
    // address stays the same.
    uint32_t key = m_marks ? m_marks->crc : kNoMarksKey;
    for (int i = 0; i < 3; ++i) {
        if (!layers[i]) {
            continue;
        }
        const uint64_t handle = reinterpret_cast<uintptr_t>(layers[i]);
        Crc32_Buf(reinterpret_cast<const uint8_t*>(&handle), sizeof handle, &key);
        Crc32_Buf(reinterpret_cast<const uint8_t*>(&layers[i]->contentCounter), sizeof(uint32_t), &key);
    }
    Crc32_Buf(reinterpret_cast<const uint8_t*>(&aging), sizeof aging, &key);
    return key;
}

void HierMeshObj::ForgetPreparedTarget() {
    // Unlike GiveBackPrepared, nothing is returned to the pool here, because the target already
    // belongs to another mesh.
    m_preparedBundle = nullptr;
    m_preparedPool = -1;
    m_preparedKey = 0;
}

void HierMeshObj::MaterialChildsUpdate() {
    if (m_preparedBundle) {
        SetCachedDiffuse(m_preparedBundle->GetColorTexture(0));
    }
}

void HierMeshObj::PrepareDiffuse(float priority) {
    auto* material = m_file ? dynamic_cast<MeshMaterial_t*>(m_file->container.preparedDiffuse) : nullptr;
    if (!material) {
        return;
    }
    if (!PreparedTextures::onTargetLost) {
        PreparedTextures::onTargetLost = forgetLostTarget;
    }
    int pool = MinChildLod();
    // The LOD last drawn wins only when it is valid and no coarser than the children's minimum:
    // with a minimum of 2, a last LOD of 1 gives pool 1, while 3 or -1 leaves 2.
    if (m_lastRenderLod >= 0 && m_lastRenderLod <= pool) {
        pool = m_lastRenderLod;
    }
    MatTexture_t* diffuse = m_diffuse;
    if (diffuse) {
        material->params.SetDiffuseTexture(diffuse);
    } else {
        diffuse = material->GetParam_Texture("diffuseTexture");
    }
    MatTexture_t* references[3] = {diffuse, material->GetParam_Texture("overlayTexture"),
                                   material->GetParam_Texture("diffuseAgeTexture")};
    I_Texture* layers[3] = {};
    for (int i = 0; i < 3; ++i) {
        layers[i] = references[i] ? MatTexture_t::getPTex(references[i], static_cast<float>(pool)) : nullptr;
    }
    // Without the aging bit in the mask the value counts as 0, both in the key and in the drawing.
    const void* agingValue = (m_personal.mask & (1u << EPT_AgingKoef)) ? m_personal.Get(EPT_AgingKoef) : nullptr;
    const float aging = agingValue ? *static_cast<const float*>(agingValue) : 0.0f;
    const uint32_t key = PreparedKey(layers, aging);
    // Another level needs a target from another pool, so the old one goes back. At the same level
    // the target is kept and only marked for redrawing.
    if (m_preparedBundle && m_preparedPool != pool) {
        GiveBackPrepared();
    } else if (m_preparedBundle && key != m_preparedKey) {
        m_preparedBundle->ResetCleared();
    }
    // A target held at a lower level was given back just above, so none is held when this branch
    // returns.
    if (pool >= kFirstUnpreparedPool) {
        SetCachedDiffuse(m_diffuse ? MatTexture_t::getPTex(m_diffuse, static_cast<float>(pool)) : nullptr);
        return;
    }
    if (!m_preparedBundle) {
        m_preparedBundle = GetPreparedTextures().GetPreparedTexture(this, pool, priority);
        if (!m_preparedBundle) {
            return;
        }
        SetCachedDiffuse(m_preparedBundle->GetColorTexture(0));
    }
    m_preparedPool = pool;
    m_preparedKey = key;
    // The key is stored even without a context. The fill then waits for a later call, as
    // MarkCleared has not run.
    if (m_preparedBundle->NeedsClear() && context) {
        if (m_lastFrame != g_frameCounter) {
            m_lastFrame = g_frameCounter - 1;
        }
        FillPrepared(material, aging);
    }
}

void HierMeshObj::FillPrepared(MeshMaterial_t* material, float aging) {
    context->pushRenderBundle(m_preparedBundle);
    // The value must stay set until the bucket is flushed, since batching comes before the flush.
    g_agingKoef = aging;
    const ImmediateVertex quad[4] = {corner(-1, 1, 0, 0, kWhite), corner(1, 1, 1, 0, kWhite),
                                     corner(-1, -1, 0, 1, kWhite), corner(1, -1, 1, 1, kWhite)};
    const uint16_t quadIndices[6] = {0, 1, 2, 1, 3, 2};
    Context::batchTriangles(material->Queued(), -1, quad, 4, quadIndices, 2);
    for (int i = 0; m_marks && i < m_marks->Count(); ++i) {
        const Markings::Mark& mark = m_marks->Get(i);
        const float c = std::cos(mark.angle), s = std::sin(mark.angle);
        // The offsets are half extents, turned by the mark's angle and moved to its centre. A mark
        // at (0.5, 0) with dx 0.1, dy 0.2 and angle 0 has its first corner at (0.4, -0.2).
        const float offsets[4][2] = {{-mark.dx, -mark.dy}, {-mark.dx, mark.dy}, {mark.dx, mark.dy}, {mark.dx, -mark.dy}};
        const float uv[4][2] = {{mark.u, mark.v},
                                {mark.u, mark.v + mark.dv},
                                {mark.u + mark.du, mark.v + mark.dv},
                                {mark.u + mark.du, mark.v}};
        ImmediateVertex corners[4];
        for (int k = 0; k < 4; ++k) {
            const float ox = offsets[k][0], oy = offsets[k][1];
            corners[k] = corner(mark.x + c * ox - s * oy, mark.y + s * ox + c * oy, uv[k][0], uv[k][1], mark.colour);
        }
        const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
        if (mark.material) {
            Context::batchTriangles(mark.material->Queued(), -1, corners, 4, indices, 2);
        }
    }
    // The flush has to happen before the target is popped and the aging value is reset.
    FlushDrawBucket(context, kTempBucket);
    g_agingKoef = 0.0f;
    m_preparedBundle->MarkCleared();
    context->popRenderBundle();
}

}  // namespace corelib
