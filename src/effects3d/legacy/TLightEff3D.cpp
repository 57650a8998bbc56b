/*
 * Draws a light beam as a row of additive sprites and lights the scene with a matching spot light.
 * The parameter class supplies colour, thickness and material; the beam gets its brightness,
 * spread and thickness at run time through setData. In each frame PreRender rebuilds device
 * resources if the cord effect setting has changed, submits the light and reports whether the beam
 * is worth drawing. Render then culls the beam, and DrawBeam clips it to the frustum and places
 * the sprites. Meshes, programs and scratch memory are shared by all beams: the first restore that
 * finds the managers ready makes the meshes and programs, and the last beam to go releases them.
 */
#include "effects3d/legacy/TLightEff3D.h"

#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/VertexAndIndexBuffer.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "context/Context.h"
#include "context/ContextEvents.h"
#include "core/Error.h"
#include "core/FObjLink.h"
#include "effects3d/legacy/LegacyGeometrySink.h"
#include "effects3d/legacy/LegacyParamFile.h"
#include "frame/RenderPassMode.h"
#include "frame/RenderWorld.h"
#include "frame/StaticLightFile.h"
#include "render/Camera.h"
#include "render/LightSource_Point.h"
#include "render/MatRenderState.h"
#include "render/MeshMaterial.h"
#include "render/RenderSettings.h"
#include "render/TSliderStates.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace corelib {

namespace {

CppClass g_paramsClass{"TLightEff3DParams"};
CppClass g_beamClass{"TLightEff3D"};
WrapClass g_paramsWrap{"dornel.core.WFObj"};
WrapClass g_beamWrap{"dornel.core.EffLight"};
TFObjLink<TLightEff3DParams> TLightEff3DParamsLink(&g_paramsClass, "");

constexpr float kMinThickness = 0.001f;
constexpr float kMaxThickness = 10000.0f;
constexpr float kDefaultThickness = 0.01f;
constexpr float kMinFacets = 3.0f;
constexpr float kMaxFacets = 15.0f;
constexpr float kLightScale = 10.0f;
constexpr float kMinChannel = 2.0f / 255.0f;
constexpr float kMinVisibleThickness = 0.5f;
constexpr float kFalloffScale = 256.0f * 0.75f;
// Twice 180 over pi: turns a half angle in radians into the full angle in degrees.
constexpr float kHalfTurnDegrees = 360.0f / 3.1415f;
constexpr float kFrustumEntry = 0.9f;
constexpr float kGlowReach = 1000000.0f;
constexpr float kGlowScale = 4.0f;
constexpr float kGlowAlpha = 0.1f;
constexpr float kStepOfSize = 0.25f;
constexpr int kFullByte = 255;
constexpr int kPassModeBeams = 4;
constexpr int kCordEffectOff = 0;
constexpr int kCordEffectMaterials = 2;
constexpr uint32_t kStaticBuffer = HALUSAGE_STATIC;
constexpr uint32_t kLargeCapacity = 4194304;
constexpr uint32_t kSmallCapacity = 2097152;
constexpr size_t kScratchLarge = 1048576;
constexpr size_t kScratchSmall = 98304;
constexpr int kProgramKind = 4;
constexpr int kVertexStage = 0;
constexpr int kPixelStage = 1;
constexpr int kFacetCounts[] = {3, 6, 9, 12, 15};

/// One vertex of the beam meshes (vertex format 1).
struct BeamVertex {
    float x, y, z, w, u, v;
};
// The vertices are uploaded as raw bytes, so the struct must stay six packed floats.
static_assert(sizeof(BeamVertex) == 24);

/// What every beam shares.
struct BeamDevice {
    std::unique_ptr<TVertexAndIndexBufferSet> buffers;
    halShaderProgram2* light = nullptr;
    halShaderProgram2* lightFar = nullptr;
    std::unique_ptr<MatRenderState_t> state;
    GObj* farMaterial = nullptr;
    std::vector<uint8_t> scratchLarge;
    std::vector<uint8_t> scratchSmall;
    // The cord effect state the resources were last built for. It starts at 0, so the first
    // PreRender that sees another state rebuilds them once.
    int sliderState = 0;
    // Counts the beams whose constructor got past its checks; reaching 0 releases the shared
    // resources.
    int beams = 0;
};

/// Never destroyed: the library's exit step releases the beams that finalisers left, after the static
/// destructors of the objects made since its start have run.
BeamDevice& shared() {
    static auto* device = new BeamDevice();
    return *device;
}

int cordEffectState() {
    TSliderStatesUpd* slider = renderManagerSettings().CordEffect;
    // Without a slider the answer is 1, which is neither the off state nor the materials state.
    return slider ? slider->getState() : 1;
}

/// The beam meshes of every facet count, and their index chunks: the sides, then the cap at x = 0.
void fillBeamMeshes(TVertexAndIndexBufferSet& set) {
    constexpr float kPi = 3.14159265358979323846f;
    std::vector<BeamVertex> vertices;
    std::vector<std::vector<uint16_t>> chunks;
    // Each facet count adds two chunks in table order, so the sides of entry k are chunk 2k and
    // its cap is chunk 2k + 1. Nine facets, entry 2, use chunks 4 and 5. The five rings come to 90
    // vertices, well inside 16-bit indices.
    for (int n : kFacetCounts) {
        const auto base = static_cast<uint16_t>(vertices.size());
        for (int i = 0; i < n; ++i) {
            const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
            const float u = static_cast<float>(i) / static_cast<float>(n);
            // Vertices come in pairs: the even one at x = 1, the odd one at x = 0. The index
            // arithmetic below depends on this. Length and diameter are both 1, so a scale can set
            // the real size.
            vertices.push_back({1.0f, 0.5f * std::sin(a), 0.5f * std::cos(a), 0.0f, u, 0.0f});
            vertices.push_back({0.0f, 0.5f * std::sin(a), 0.5f * std::cos(a), 0.0f, u, 1.0f});
        }
        std::vector<uint16_t> sides;
        for (int i = 0; i < n; ++i) {
            const auto a = static_cast<uint16_t>(base + 2 * i);
            // The remainder closes the ring: with 3 facets, the last one (i = 2) joins back to
            // vertex 0.
            const auto b = static_cast<uint16_t>(base + 2 * ((i + 1) % n));
            sides.insert(sides.end(), {a, uint16_t(a + 1), b, uint16_t(a + 1), uint16_t(b + 1), b});
        }
        std::vector<uint16_t> cap;
        for (int i = 1; i + 1 < n; ++i) {
            // A fan over the odd vertices, which all lie at x = 0. Three facets give the single
            // triangle 1, 3, 5 and n facets give n - 2 triangles.
            cap.insert(cap.end(), {uint16_t(base + 1), uint16_t(base + 2 * i + 1), uint16_t(base + 2 * i + 3)});
        }
        chunks.push_back(std::move(sides));
        chunks.push_back(std::move(cap));
    }
    set.vertexBuffer()->Create(vertices.data(), static_cast<uint32_t>(vertices.size() * sizeof(BeamVertex)));
    for (const auto& c : chunks) {
        set.AddIndices(c.data(), static_cast<uint32_t>(c.size() * sizeof(uint16_t)), 0);
    }
}

halShaderProgram2* makeProgram(const char* name, const char* pixelDefine) {
    const ShaderMacros& macros = context->getShaderMacros();
    // The macros are copied, so the additions stay with these shaders and do not reach the
    // context's shared set.
    String_<char, 32> vertexDefines = macros[kVertexStage];
    vertexDefines.append("-DUSE_TEXMATRIX-DUSE_TC");
    String_<char, 32> pixelDefines = macros[kPixelStage];
    pixelDefines.append("-DUSE_TEXMATRIX-DUSE_TC");
    pixelDefines.append(pixelDefine);
    halShader2* vertex = g_ShaderManager->createShader("vp_light", kVertexStage, vertexDefines, 1);
    halShader2* pixel = g_ShaderManager->createShader("fp_light", kPixelStage, pixelDefines, 1);
    return g_ShaderManager->AddProgram(name, vertex, pixel, nullptr, nullptr, nullptr, nullptr, kProgramKind);
}

void dropProgram(halShaderProgram2*& program) {
    if (program && g_ShaderManager) {
        // The program is unset before it is deleted, so the manager is not left with a deleted
        // program as its current one.
        if (g_ShaderManager->currentProgram() == program) {
            g_ShaderManager->setProgram(nullptr);
        }
        g_ShaderManager->deleteProgram(program);
    }
    program = nullptr;
}

void setUpBeamState(MatRenderState_t& s) {
    s.SetDefaults();
    s.EnableBlending(true);
    // Colour is added to the target, weighted by source alpha. Because addition gives the same sum
    // in any order, and depth is tested but not written, overlapping pieces neither need sorting
    // nor hide each other.
    s.SetColorBlendFunc(kBlendSrcAlpha, kBlendOne);
    s.SetAlphaBlendFunc(kBlendOne, kBlendZero);
    s.EnableZTest(true);
    s.SetDepthFunc(kCompareLessEqual);
    s.SetDepthMask(false);
    s.SetColorWriteMask(MatRenderState_t::kAllChannels);
    s.SetCullMode(kCullBack);
}

// Each part is made only if it is missing, so every beam can call this freely. If the managers or
// the context are not there yet, the buffers stay null and a later call tries again.
void restoreShared() {
    BeamDevice& d = shared();
    if (!d.farMaterial) {
        d.farMaterial = FObj::Get(TLightEff3D::kFarMaterial);
    }
    if (!d.state) {
        d.state = std::make_unique<MatRenderState_t>();
    }
    setUpBeamState(*d.state);
    // The buffers stand for the programs too: all three are made in this block and dropped
    // together in releaseShared. Releasing the buffers alone would make this block overwrite live
    // program pointers.
    if (!d.buffers && VAMan && g_ShaderManager && context) {
        const uint32_t capacity = cordEffectState() == kCordEffectMaterials ? kLargeCapacity : kSmallCapacity;
        (void)capacity;  // the meshes are static: the buffers are made to their size
        d.buffers = std::make_unique<TVertexAndIndexBufferSet>(1, 0, String_<char, 32>("light"), kStaticBuffer,
                                                               kStaticBuffer, INDEX_16);
        fillBeamMeshes(*d.buffers);
        d.light = makeProgram("light", "");
        d.lightFar = makeProgram("lightFar", "-DFAR");
    }
    if (d.scratchLarge.empty()) {
        d.scratchLarge.resize(kScratchLarge);
        d.scratchSmall.resize(kScratchSmall);
    }
}

void releaseShared() {
    BeamDevice& d = shared();
    d.buffers.reset();
    dropProgram(d.light);
    dropProgram(d.lightFar);
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    // restoreShared takes the empty vector as its sign to allocate again.
    std::vector<uint8_t>().swap(d.scratchLarge);
    std::vector<uint8_t>().swap(d.scratchSmall);
    GObj::UnlinkB(std::exchange(d.farMaterial, nullptr));
}

/// The colour key: one unsigned number, decimal or hexadecimal after "0X", as 0xAARRGGBB.
void readBeamColour(const char* text, float out[4]) {
    std::string upper(text);
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    size_t at = 0;
    // Skips whatever stands before the first digit. If there is no digit, strtoul gets an empty
    // string and all four channels become 0.
    while (at < upper.size() && !std::isdigit(static_cast<unsigned char>(upper[at]))) {
        ++at;
    }
    const char* start = upper.c_str() + at;
    const bool hex = start[0] == '0' && start[1] == 'X';
    const auto word = static_cast<uint32_t>(std::strtoul(hex ? start + 2 : start, nullptr, hex ? 16 : 10));
    // The word holds alpha in its top byte, but the output order is red, green, blue, alpha.
    // 0X80FF4000 gives 1, 0.251, 0 and 0.502.
    out[0] = static_cast<float>((word >> 16) & 0xffu) / 255.0f;
    out[1] = static_cast<float>((word >> 8) & 0xffu) / 255.0f;
    out[2] = static_cast<float>(word & 0xffu) / 255.0f;
    out[3] = static_cast<float>((word >> 24) & 0xffu) / 255.0f;
}

/// The parameter of a view-space segment from a into the frustum: 0 when a is inside every plane, -1 when
/// the segment never gets inside one it starts outside of.
float entryParameter(const Vector3<float>& a, const Vector3<float>& d) {
    float entry = 0.0f;
    for (const CameraPlane& plane : Cam.viewPlanes) {
        // A plane with an all-zero normal cannot separate inside from outside, so it is left out.
        if (plane.a == 0.0f && plane.b == 0.0f && plane.c == 0.0f) {
            continue;
        }
        const float value = plane.at(a.x, a.y, a.z);
        if (value >= 0.0f) {
            continue;
        }
        const float rate = plane.a * d.x + plane.b * d.y + plane.c * d.z;
        // The segment starts outside this plane and moves along it or further away. Writing the
        // test as a negation also rejects a rate that is not a number.
        if (!(rate > 0.0f)) {
            return -1.0f;
        }
        // The segment crosses the plane where value + rate * t = 0, so a value of -2 and a rate of
        // 8 give t = 0.25. The largest crossing is kept because the point must be inside every
        // plane. The result can exceed 1, as the segment's end is not checked here.
        entry = std::max(entry, -value / rate);
    }
    return entry;
}

Vector3<float> rotateToView(const Vector3<float>& v) {
    Vector3<float> out;
    Cam.GetMatrix().transform(v, out);
    return out;
}

}  // namespace

// ---- parameters ---------------------------------------------------------------------------------------------

TLightEff3DParams::~TLightEff3DParams() noexcept(false) { GObj::UnlinkB(std::exchange(m_material, nullptr)); }

CppClass* TLightEff3DParams::GetCppClass() const { return &g_paramsClass; }
WrapClass* TLightEff3DParams::GetWrapClass() const { return &g_paramsWrap; }
TEffect3D* TLightEff3DParams::NewGObj() { return new TLightEff3D(); }

int TLightEff3DParams::Load() {
    try {
        LegacyParamFile f(Name(), "TLightEff3DParams", reloading != 0);
        auto* base = dynamic_cast<TLightEff3DParams*>(f.base());
        float thickness = kDefaultThickness;
        if (const char* text = f.text("m_fTickness")) {
            thickness = Str2FloatClamp(text, kMinThickness, kMaxThickness);
        }
        int facets = kFacetStep;
        if (const char* text = f.text("m_nFacetes")) {
            facets = static_cast<int>(Str2FloatClamp(text, kMinFacets, kMaxFacets));
        }
        // The fraction is already cut off above; this rounds down to a multiple of kFacetStep, in
        // line with meshes that exist only for certain facet counts.
        facets -= facets % kFacetStep;
        float colour[4] = {1, 1, 1, 1};
        if (const char* text = f.text("BeamColor")) {
            readBeamColour(text, colour);
        }
        const char* named = f.text("Material");
        name = named ? named : "";
        GObj* material = nullptr;
        // A named material is looked up relative to this file. Without a name the base's material
        // is shared, and without a base there is none.
        if (name.c_str()[0] == 0 && base) {
            // Link takes a reference of our own, because this object and its base each release
            // one.
            material = base->m_material ? base->m_material->Link() : nullptr;
        } else if (name.c_str()[0] != 0) {
            material = FObj::GetSub(Name(), name.c_str());
        }
        // Everything that can fail in reading or looking up has happened by now, so an exception
        // leaves the old thickness, facets, colour and material in place.
        m_fTickness = thickness;
        m_nFacetes = facets;
        std::copy(colour, colour + 4, BeamColor);
        GObj::UnlinkB(std::exchange(m_material, material));
        return 1;
    } catch (...) {
        WARNING("Light beam parameters '%s' not loaded", Name());
        return 0;
    }
}

int TLightEff3DParams::reLoad() {
    if (!FirstReloadThisFrame()) {
        return 1;
    }
    auto* material = dynamic_cast<MeshMaterial_t*>(m_material);
    // During a shader reload this waits until the material itself has been loaded in the current
    // frame. It returns 2 with the material still held and the file unread.
    if (g_bReloadShaders && material && material->loadFrame != g_frameCounter) {
        return 2;
    }
    GObj::UnlinkB(std::exchange(m_material, nullptr));
    return LoadAgain(*this);
}

void TLightEff3DParams::restoreMaterial() {
    // Only a material named by the file itself can be fetched again here. One taken from the base
    // leaves the name empty, so this does nothing for it.
    if (!m_material && name.c_str()[0] != 0) {
        m_material = FObj::GetSub(Name(), name.c_str());
    }
}

// ---- the beam -----------------------------------------------------------------------------------------------

TLightEff3D::TLightEff3D() {
    // The device node keeps plain function pointers and an untyped target, so the lambdas capture
    // nothing and cast the target back to the beam.
    m_device.node().target = this;
    m_device.node().release = [](void* self) { static_cast<TLightEff3D*>(self)->releaseDevice(); };
    m_device.node().restore = [](void* self) { static_cast<TLightEff3D*>(self)->restoreDevice(); };
    m_device.Register();
    char full[FObj::kNameBuffer] = {};
    FObj* object = nullptr;
    if (FObj::MakeFullName("", TEffect3DInit::GetParamFileName(), full, sizeof full)) {
        object = FObj::Get(full);
    }
    m_params = dynamic_cast<TLightEff3DParams*>(object);
    if (!m_params) {
        // The cast may have failed on an object of another type, so the reference is given back
        // through the original pointer. The lines after this check use m_params, so they rely on
        // CoreERROR not returning.
        GObj::UnlinkB(object);
        CoreERROR("TLightEff3D::TLightEff3D - Can't get parameters from %s", TEffect3DInit::GetParamFileName());
    }
    if (!dynamic_cast<MeshMaterial_t*>(m_params->material())) {
        GObj::UnlinkB(std::exchange(m_params, nullptr));
        CoreERROR("TLightEff3D::TLightEff3D - %s contains No Material", TEffect3DInit::GetParamFileName());
    }
    // The beam takes its own reference, so a parameter reload that drops its material does not
    // take away the one being drawn with.
    m_attached = m_params->material()->Link();
    m_light = Ref<LightSource_Point>::adopt(new LightSource_Point());
    m_recordSize = m_size;
    m_thickness = m_params->m_fTickness;
    // Counted only after both checks. The destructor relies on this and counts down only when
    // m_params is set.
    ++shared().beams;
    restoreDevice();
}

TLightEff3D::~TLightEff3D() noexcept(false) {
    BeamDevice& d = shared();
    if (m_params) {  // a constructor that failed counted no beam
        if (--d.beams == 0) {
            releaseShared();
        }
        // Must run before m_params is released below. A count under 2 means this beam holds the
        // last reference, and the reset state makes a later beam rebuild its resources on its
        // first PreRender with the effect on.
        if (m_params->LinkCount() < 2) {
            d.sliderState = 0;
        }
    }
    GObj::UnlinkB(std::exchange(m_attached, nullptr));
    GObj::UnlinkB(std::exchange(m_params, nullptr));
    m_light = Ref<LightSource_Point>();
    m_device.Unregister();
}

CppClass* TLightEff3D::GetCppClass() const { return &g_beamClass; }
WrapClass* TLightEff3D::GetWrapClass() const { return &g_beamWrap; }

bool TLightEff3D::deviceResourcesMade() { return shared().buffers != nullptr; }

void TLightEff3D::releaseDevice() {
    // This drops the resources of all beams, not just this one. Each beam's node may call it in
    // turn, since releasing what is already gone does nothing.
    releaseShared();
    GObj::UnlinkB(std::exchange(m_attached, nullptr));
}

void TLightEff3D::restoreDevice() {
    restoreShared();
    // The parameters must have their material back before the beam can link to it. A beam that
    // still holds one keeps it.
    m_params->restoreMaterial();
    if (!m_attached && dynamic_cast<MeshMaterial_t*>(m_params->material())) {
        m_attached = m_params->material()->Link();
    }
}

// The intensity doubles as the culling radius here and as the light's range in addLight.
void TLightEff3D::Move() { m_radius = m_intensity; }

void TLightEff3D::setData(double brightness, double spread, double thickness) {
    m_brightness = static_cast<float>(brightness);
    m_spread = static_cast<float>(spread);
    m_thickness = static_cast<float>(thickness);
    const float emitted = kLightScale * m_brightness;
    m_light->intensity = emitted;
    if (emitted > 0.0f && m_recordSize != 0.0f) {  // a dark beam keeps the fall-off it had
        // The conditions keep zero out of the logarithm and the division. With brightness 0.5 and
        // size 10, emitted is 5 and the result is ln(960) / 100, about 0.069.
        m_light->falloff = std::log(emitted * kFalloffScale) / (m_recordSize * m_recordSize);
    }
    // m_spread is the radius gained per unit of length, so its arctangent is the half angle of the
    // cone. A spread of 1 gives about 90 degrees.
    m_light->spotAngle = std::atan(m_spread) * kHalfTurnDegrees;
}

int TLightEff3D::PreRender() {
    if (!(GetRenderPassMode() & kPassModeBeams)) {
        return 0;
    }
    BeamDevice& d = shared();
    const int slider = cordEffectState();
    // Compared before the off test, so switching the effect off is recorded as well and switching
    // it on again triggers a rebuild.
    if (slider != d.sliderState) {
        releaseDevice();
        restoreDevice();
        d.sliderState = slider;
    }
    if (slider == kCordEffectOff || m_intensity < 1.0f || TEffect3D::PreRender() == 0) {
        return 0;
    }
    addLight();
    // The light has been dealt with by now, so a beam with brightness below about 0.1 or thickness
    // below 0.5 can still light the scene while 0 is returned.
    return kLightScale * m_brightness >= 1.0f && m_thickness >= kMinVisibleThickness ? 1 : 0;
}

void TLightEff3D::addLight() {
    const float scale = kLightScale * m_brightness;
    const float* c = m_params->BeamColor;
    LightSource_Point& light = *m_light;
    light.setColor(scale * c[0], scale * c[1], scale * c[2]);
    // Skipped only when all three channels are below 2/255; one brighter channel is enough to
    // submit the light.
    if (light.color.x < kMinChannel && light.color.y < kMinChannel && light.color.z < kMinChannel) {
        return;
    }
    light.range = m_intensity;
    light.setPos(m_pos.x, m_pos.y, m_pos.z);
    // The offset is subtracted before narrowing to float, so the precision goes to the small
    // difference and not to a large world coordinate.
    light.renderPosition.set(static_cast<float>(m_pos.x - Cam.VirtOffsetX()),
                             static_cast<float>(m_pos.y - Cam.VirtOffsetY()),
                             static_cast<float>(m_pos.z - Cam.VirtOffsetZ()));
    light.spot = true;
    light.spotDirection.set(m_orientMatrix(0, 0), m_orientMatrix(1, 0), m_orientMatrix(2, 0));
    RenderWorld::AddDynamicLight(&light);
}

void TLightEff3D::Render(const I_Clipper* clipper, int, int, const uint32_t*) {
    if (!deviceResourcesMade() || (clipper && !IsVisible(clipper))) {
        return;
    }
    auto* material = dynamic_cast<MeshMaterial_t*>(m_attached);
    if (!material || !(m_thickness > 0.0f)) {
        return;  // a beam without thickness would never advance along its length
    }
    // S is relative to the camera and goes to DrawBeam, while the points a and b further down are
    // relative to the virtual offset for the visibility test. The two must not be mixed.
    const Vector3<float> S{static_cast<float>(m_pos.x - Cam.pos.x), static_cast<float>(m_pos.y - Cam.pos.y),
                           static_cast<float>(m_pos.z - Cam.pos.z)};
    const Vector3<float> D{m_orientMatrix(0, 0) * kBeamLength, m_orientMatrix(1, 0) * kBeamLength,
                           m_orientMatrix(2, 0) * kBeamLength};
    if (context) {
        context->SetTransform(HALTS_VIEW, Cam.GetMatrix().m);
    }
    const float r0 = m_thickness * 0.5f;
    const float r1 = r0 + m_spread * kBeamLength;
    const float a[3] = {static_cast<float>(m_pos.x - Cam.VirtOffsetX()), static_cast<float>(m_pos.y - Cam.VirtOffsetY()),
                        static_cast<float>(m_pos.z - Cam.VirtOffsetZ())};
    const float b[3] = {a[0] + D.x, a[1] + D.y, a[2] + D.z};
    // r1 is the radius at the far end. As long as the spread is not negative it is the larger one,
    // so the test covers the whole cone.
    if (!Cam.IsSegmentVisible(a, b, r1)) {
        return;
    }
    ContextGeometrySink sink(material->Queued());
    DrawBeam(sink, S, D, r0, r1);
}

bool TLightEff3D::DrawBeam(LegacyGeometrySink& sink, const Vector3<float>& worldS, const Vector3<float>& worldD,
                           float r0, float r1) const {
    const Vector3<float> S = rotateToView(worldS);
    const Vector3<float> D = rotateToView(worldD);
    float t0 = entryParameter(S, D);
    if (t0 < 0.0f) {
        return false;
    }
    if (t0 > 0.0f) {
        // The start is pulled back by a tenth so the first sprites begin before the frustum edge:
        // an entry at 0.5 becomes 0.45.
        t0 *= kFrustumEntry;
    }
    const Vector3<float> end{S.x + D.x, S.y + D.y, S.z + D.z};
    const Vector3<float> back{-D.x, -D.y, -D.z};
    // The same search run backwards from the far end. A back entry of 0.25 means the beam is
    // visible up to t1 = 0.75. If both ends lie outside one plane, one of the two searches returns
    // -1 and nothing is drawn.
    const float backEntry = entryParameter(end, back);
    if (backEntry < 0.0f) {
        return false;
    }
    const float t1 = 1.0f - backEntry;
    const Vector3<float> P0{S.x + D.x * t0, S.y + D.y * t0, S.z + D.z * t0};
    const Vector3<float> P1{S.x + D.x * t1, S.y + D.y * t1, S.z + D.z * t1};
    Vector3<float> span;
    span.sub(P1, P0);
    const float L = span.length();
    // Diameters at the clipped ends, interpolated between the two radii. With r0 = 1, r1 = 5 and
    // t0 = 0.5 the first one is 6.
    const float D0 = 2.0f * ((1.0f - t0) * r0 + t0 * r1);
    const float D1 = 2.0f * ((1.0f - t1) * r0 + t1 * r1);
    Vector3<float> u = D;
    u.normalize();
    const float* c = m_params->BeamColor;
    const int r = static_cast<int>(c[0] * kFullByte);
    const int g = static_cast<int>(c[1] * kFullByte);
    const int bl = static_cast<int>(c[2] * kFullByte);
    sink.beginSprites(Context::kDrawNone);
    // worldS is relative to the camera, so this is the squared distance to the beam's origin. The
    // glow keeps full strength to about 1000 units and falls to a quarter at 2000.
    const float glow = std::min(1.0f, kGlowReach / (worldS.lengthSquared() + 1.0f)) * m_brightness;
    const float glowAlpha = std::min(1.0f, glow) * c[3];
    // The cap at 255 comes before the scaling, so the glow's alpha byte is at most 25.
    const int glowByte = static_cast<int>(static_cast<float>(std::min(static_cast<int>(glowAlpha * kFullByte), kFullByte)) * kGlowAlpha);
    sink.sprite(P0, kGlowScale * r0, kGlowScale * r0, PackColorBytes(r, g, bl, glowByte), 0.0f);
    Vector3<float> Q = P0;
    float travelled = 0.0f;
    float s = D0;
    int sprites = 1;
    const float core = 4.0f * r0 * r0;
    while (travelled <= L && sprites <= kMaxSprites) {
        // The beam thins out as its area grows: a sprite twice as wide as the starting diameter
        // gets a quarter of the alpha, before brightness is applied.
        const float alpha = std::min(1.0f, core / (s * s) * m_brightness) * c[3];
        const int byte = static_cast<int>(alpha * kFullByte);
        // Sprites that would be fully transparent are neither drawn nor counted, so for them the
        // loop ends by distance alone.
        if (byte != 0) {
            sink.sprite(Q, s, s, PackColorBytes(r, g, bl, byte), 0.0f);
            ++sprites;
        }
        // A visible part of zero length would divide by zero, so it counts as its own end. The
        // next size is worked out at the position just handled, before Q moves on.
        const float f = L > 0.0f ? travelled / L : 1.0f;
        const float previous = s;
        s = (1.0f - f) * D0 + f * D1;
        // Moving a quarter of the sprite's size makes neighbours overlap. The floor of r0
        // guarantees progress, which is why Render rejects a thickness of zero: a size of 8 with
        // r0 = 1 steps by 2, a size of 2 steps by 1.
        const float step = std::max(r0, previous * kStepOfSize);
        Q.set(Q.x + u.x * step, Q.y + u.y * step, Q.z + u.z * step);
        Vector3<float> gone;
        gone.sub(Q, P0);
        travelled = gone.length();
    }
    return true;
}

}  // namespace corelib
