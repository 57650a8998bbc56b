/*
 * Reads a particle file into a fresh set of records and swaps it in only when the whole read
 * succeeded, so visibility tests and new effects see either the old set or the new one. Device
 * loss and return arrive through the callbacks set in the constructor, which edit the textures of
 * the current records in place. A reload first passes the shader-reload and once-a-frame checks,
 * then goes through LoadAgain.
 */
#include "effects3d/TParticleSystemParams.h"

#include "context/Context.h"
#include "context/ContextEvents.h"
#include "core/Error.h"
#include "core/FObjLink.h"
#include "effects3d/ParticleFileReader.h"
#include "effects3d/TParticleSystem.h"
#include "render/AtlasBuilder.h"
#include "render/MatTexture.h"
#include "render/MeshMaterial.h"

namespace corelib {

namespace {

CppClass g_particleParamsClass{"TParticleSystemParams"};
WrapClass g_particleParamsWrap{"dornel.core.WEff3DParams"};
TFObjLink<TParticleSystemParams> g_particleParamsLink(&g_particleParamsClass, "");

/// How often one load may ask to read its file again.
constexpr int kMaxReloadPrompts = 64;

}  // namespace

TParticleSystemParams::TParticleSystemParams() {
    // The node carries a plain pointer to this object and captureless callbacks that cast it back;
    // all three are filled in before Register makes the node known.
    m_device.node().target = this;
    m_device.node().release = [](void* self) { static_cast<TParticleSystemParams*>(self)->releaseTextures(); };
    m_device.node().restore = [](void* self) { static_cast<TParticleSystemParams*>(self)->restoreTextures(); };
    m_device.Register();
}
TParticleSystemParams::~TParticleSystemParams() noexcept(false) = default;

CppClass* TParticleSystemParams::GetCppClass() const { return &g_particleParamsClass; }
WrapClass* TParticleSystemParams::GetWrapClass() const { return &g_particleParamsWrap; }

int TParticleSystemParams::Load() {
    std::string system;
    CreateAtlases(nullptr, kAtlasList);
    for (int attempt = 0; attempt < kMaxReloadPrompts; ++attempt) {
        try {
            // Each attempt makes a new reader, so a reload request starts over instead of resuming
            // a half-read file. After 64 requests the loop ends and the load fails with the
            // warning below.
            ParticleFileReader reader(Name());
            int childLight = 0;
            try {
                auto records = std::make_shared<Records>(reader.read(childLight));
                m_records = std::move(records);
            } catch (...) {
                // The section name is copied here because the reader is destroyed before the outer
                // handler runs, and the warning needs it.
                system = reader.section();
                throw;
            }
            m_childLight = childLight;
            return 1;
        } catch (const ParticleReloadRequest&) {
            continue;
        } catch (...) {
            break;
        }
    }
    WARNING("Error loading effect '%s' from file '%s'", system.c_str(), Name());
    return 0;
}

/// While shaders are being reloaded, a file follows only the materials that were loaded again this frame.
bool TParticleSystemParams::usesMaterialLoadedThisFrame() const {
    for (int i = 0; i < systemCount(); ++i) {
        for (const Ref<FObj>* held : {&system(i).material, &system(i).trailMaterial}) {
            const auto* material = dynamic_cast<const MeshMaterial_t*>(held->get());
            if (material && material->IsLoadedThisFrame()) {
                return true;
            }
        }
    }
    return false;
}

int TParticleSystemParams::reLoad() {
    if (g_bReloadShaders && !usesMaterialLoadedThisFrame()) {
        return 2;
    }
    if (!FirstReloadThisFrame()) {
        return 1;
    }
    return LoadAgain(*this);
}

TEffect3D* TParticleSystemParams::NewGObj() { return TParticleSystem::Create(); }

bool TParticleSystemParams::CheckVisByDistSq(double dSq) const {
    for (int i = 0; i < systemCount(); ++i) {
        const double far = system(i).DistMinMax[1];
        // The comparison is strict: with a largest distance of 100, a dSq of 9999 passes and 10000
        // does not. Without records the answer is false.
        if (far * far > dSq) {
            return true;
        }
    }
    return false;
}

void TParticleSystemParams::releaseTextures() {
    if (!m_records) {
        return;
    }
    for (PS_Params& p : *m_records) {
        p.diffuseTexture.reset();
    }
}

void TParticleSystemParams::restoreTextures() {
    // The atlases come first, and even when no records are loaded.
    CreateAtlases(nullptr, kAtlasList);
    if (!m_records) {
        return;
    }
    for (PS_Params& p : *m_records) {
        auto* material = dynamic_cast<MeshMaterial_t*>(p.material.get());
        if (material) {
            p.diffuseTexture = Ref<GObj>::share(material->GetParam_Texture("DiffuseTexture"));
            if (!p.diffuseTexture) {
                WARNING("%s: texture param %s not found.", material->Name(), "DiffuseTexture");
            }
        }
    }
}

}  // namespace corelib
