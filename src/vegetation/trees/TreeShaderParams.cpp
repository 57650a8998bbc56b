// The forest's shader values: per frame from the draw view, per species (level-of-detail profile and the
// species' wind), per material (colours and the five textures) and the billboard tangents.
#include "land/textures/LandDrawHooks.h"
#include "render/MatTexture.h"
#include "render/RenderSettings.h"
#include "render/ShaderParamTypes.h"
#include "render/TRenderManager.h"
#include "render/TSliderStates.h"
#include "vegetation/forest/SpeedTree_Wrapper.h"
#include "vegetation/trees/MySMaterial.h"
#include "vegetation/trees/TreeShaderConstants.h"

using namespace SpeedTree;
using corelib::halShaderProgram2;

namespace {

/// The seven wind vectors: name, first float of the wind's shader values, float count.
struct WindVector {
    const char* name;
    int first;
    int type;
};
// The third member is the parameter type code passed to SetTreeParam. The vectors are packed
// without gaps: each starts where the previous one ends, as g_vWindDistances at 7 plus 4 floats
// leads to g_vWindLeaves at 11. The last covers floats 20 to 22, so the wind's table must hold at
// least 23 floats.
constexpr WindVector kWindVectors[] = {
    {"g_vWindDir", 0, SPT_FLOAT3},          {"g_vWindTimes", 3, SPT_FLOAT4},
    {"g_vWindDistances", 7, SPT_FLOAT4},    {"g_vWindLeaves", 11, SPT_FLOAT3},
    {"g_vWindFrondRipple", 14, SPT_FLOAT3}, {"g_vWindGust", 17, SPT_FLOAT3},
    {"g_vWindGustHints", 20, SPT_FLOAT3},
};

// The position in this list is the material's layer index, so reordering the names would bind
// textures to the wrong samplers.
constexpr const char* kSamplers[kTextureLayerCount] = {"samDiffuse", "samNormal", "samSpecular", "samDetailDiffuse",
                                                       "samDetailNormal"};

/// Whether the land's virtual texture is to give its values: "MegaTexture" at 0 or more and one exists.
bool virtualTextureActive() {
    // The slider and both hooks may be null, so each is tested before use. The final test covers
    // the hook that SetFrameParams then calls without checking again.
    const land::LandDrawHooks& hooks = land::landDrawHooks();
    return corelib::g_MegaTextureSlider && corelib::g_MegaTextureSlider->getState() >= 0 &&
           hooks.virtualTextureExists && hooks.virtualTextureExists() && hooks.setVirtualTextureParams;
}

}  // namespace

// Sends the values that depend on the view, the forest's light and the land rather than on a
// species or material.
void SpeedTree_Wrapper::SetFrameParams(const CView& view, halShaderProgram2* program) {
    using namespace corelib;
    SetTreeParam(program, TreeStages::Both, "g_vCameraAngles", SPT_FLOAT2, view.GetCameraAngles());
    SetTreeParam(program, TreeStages::Both, "g_mModelViewProj", SPT_FLOAT4X4, view.GetComposite().m);
    // SPT_FLOAT3 reads three floats from the address of x, so this relies on x, y and z being
    // adjacent in Vec3.
    SetTreeParam(program, TreeStages::Both, "g_vCameraPosition", SPT_FLOAT3, &view.GetCameraPos().x);
    SetTreeParam(program, TreeStages::Both, "g_vCameraDirection", SPT_FLOAT3, &view.GetCameraDir().x);
    const float farClip = view.GetFarClip();
    SetTreeParam(program, TreeStages::Both, "g_fFarClip", SPT_FLOAT, &farClip);
    // The forest's direction is reversed for the shaders: (0, 0, -1) arrives as (0, 0, 1).
    const Vec3 light = -Forest().GetLightDir();
    SetTreeParam(program, TreeStages::Both, "g_vLightDir", SPT_FLOAT3, &light.x);
    if (virtualTextureActive()) {
        land::landDrawHooks().setVirtualTextureParams(program);
    }
    // One array of four zeros serves both the three-float and the four-float parameters below.
    static constexpr float kZero[4] = {0, 0, 0, 0};
    SetTreeParam(program, TreeStages::Vertex, "g_vSkyColor", SPT_FLOAT3, kZero);
    SetTreeParam(program, TreeStages::Vertex, "g_vFogParams", SPT_FLOAT4, kZero);
    SetTreeParam(program, TreeStages::Vertex, "g_vFogColor", SPT_FLOAT3, kZero);
}

// With wind disabled, this call leaves the program's wind vectors untouched instead of sending
// zeros.
void SpeedTree_Wrapper::SetSpeciesParams(const CCore& species, halShaderProgram2* program) {
    const Float4 profile = GeometryLodProfile(species.GetLodProfile());
    SetTreeParam(program, TreeStages::Both, "g_vLodProfile", SPT_FLOAT4, profile.data());
    if (Forest().IsWindEnabled()) {
        SetWindParams(species.GetWind(), program);
    }
}

void SpeedTree_Wrapper::SetWindParams(const CWind& wind, halShaderProgram2* program) {
    const float* values = wind.GetShaderTable();
    for (const WindVector& v : kWindVectors) {
        SetTreeParam(program, TreeStages::Both, v.name, v.type, values + v.first);
    }
}

// The result counts the texture layers whose sampler the pixel stage accepted, from 0 to
// kTextureLayerCount. The material vectors set in the first part do not add to it, and
// texturesOnly skips them.
int SpeedTree_Wrapper::SetMaterialParams(const MySMaterial& material, bool texturesOnly, halShaderProgram2* program) {
    if (!texturesOnly) {
        const MaterialValues v = MaterialParamValues(material.Record());
        SetTreeParam(program, TreeStages::Both, "g_vMaterialAmbient", SPT_FLOAT4, v.ambient.data());
        SetTreeParam(program, TreeStages::Both, "g_vMaterialDiffuse", SPT_FLOAT4, v.diffuse.data());
        SetTreeParam(program, TreeStages::Both, "g_vMaterialSpecular", SPT_FLOAT4, v.specular.data());
        SetTreeParam(program, TreeStages::Both, "g_vMaterialEmissive", SPT_FLOAT4, v.emissive.data());
        // Only three floats are sent here, so the fourth component of the transmission vector
        // never reaches the shader.
        SetTreeParam(program, TreeStages::Both, "g_vMaterialTransmission", SPT_FLOAT3, v.transmission.data());
        SetTreeParam(program, TreeStages::Both, "g_vMaterialExtras", SPT_FLOAT4, v.extras.data());
    }
    corelib::I_Texture* white = corelib::GetRenderManager().GetWhiteTexture();
    int accepted = 0;
    for (int layer = 0; layer < kTextureLayerCount; ++layer) {
        corelib::MatTexture_t* reference = material.Texture(layer);
        // A layer without a reference, or whose reference yields no texture, falls back to the
        // white texture below.
        corelib::I_Texture* texture = reference ? corelib::MatTexture_t::getPTex(reference, 0.0f) : nullptr;
        accepted += SetTreeParam(program, TreeStages::Pixel, kSamplers[layer], SPT_SAMPLER,
                                 texture ? texture : white);
    }
    return accepted;
}

void SpeedTree_Wrapper::SetBillboardTangents(float azimuth, halShaderProgram2* program) {
    const std::array<Float4, 3> tangents = BillboardTangents(azimuth);
    // The three nested arrays lie contiguously, so the pointer to the first one covers all 12
    // floats, passed as 3 elements of SPT_FLOAT4.
    SetTreeParam(program, TreeStages::Both, "g_avBillboardTangents", SPT_FLOAT4, tangents[0].data(), 3);
}

std::array<float, 4> SpeedTree_Wrapper::GetDrawPosition(const CInstance& instance) const {
    // Reads the global camera, so the result holds only for the camera position at the time of the
    // call.
    return TreePosAndScale(instance, corelib::Cam);
}
