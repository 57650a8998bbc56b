// The road draw: render resources made with the device (four states, three programs of the shader
// "Road", the vertex declaration) and the per-block draw of the road and river-bank layers, sorted by the
// types' priority, width and height offset.

#include "roads/road/RoadManager.h"

#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "HAL/d3d11/VertexDeclaration.h"
#include "context/Context.h"
#include "core/Error.h"
#include "frame/RenderWorld.h"
#include "land/blocks/TBlockManager.h"
#include "land/blocks/THFBlock.h"
#include "render/Camera.h"
#include "render/GenericSlider.h"
#include "render/TSlidersList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

using corelib::halShader2;
using corelib::halShaderProgram2;

constexpr const char* kSource = "Road";
// The blended and the opaque program share this name; they differ in their pixel shader.
constexpr const char* kBlendedName = "RoadShader";
constexpr const char* kGrassName = "RoadShaderGrassPass";
constexpr int kVertexStage = 0;
constexpr int kPixelStage = 1;
constexpr int kProgramKind = 4;
constexpr float kPolygonBias = -15.0625f;
constexpr uint8_t kRGB = 0x07;
constexpr int kBlendedTargets = 2;
// This is the square of 16000, so Render can compare squared distances without taking a root.
constexpr double kReach2 = 256000000.0;
constexpr float kMaxDetail = 99999.0f;
constexpr float kDefaultDetail = 10.0f;
// In radians, as std::tan expects: about 30 degrees.
constexpr double kSteepAngle = 0.5235833333333334;
constexpr float kProfileWidth = 100.0f;
constexpr uint32_t kStride = sizeof(RoadVert);

// Only the address is compared with the current render bundle; while it is null, no pass counts as
// the grass pass.
const void* g_grassMaskBundle = nullptr;

/// The landscape's "Roads" setting; 0 (roads load, none draw) while nobody registered it.
int roadsSetting() {
    for (int i = 0; i < corelib::SlidersList.GetCount(); ++i) {
        corelib::GenericSlider* slider = corelib::SlidersList.Get(i);
        if (slider && std::strcmp(slider->name(), "Roads") == 0) {
            return slider->getState();
        }
    }
    return 0;
}

void setParam(halShader2* shader, const char* name, int kind, const void* value) {
    // A null shader or value sets nothing, which lets callers pass on a program without that stage
    // or a texture that was not found.
    if (shader && value) {
        shader->SetParameter(name, kind, value, 1);
    }
}

halShader2* shaderOf(halShaderProgram2* program, int stage) { return program ? program->shaders[stage] : nullptr; }

}  // namespace

void setRoadGrassMaskBundle(const void* bundle) { g_grassMaskBundle = bundle; }

// The sort key of a type in drawLayer; lower keys draw first and higher ones over them. Priority
// 2, Width 6 and ZOffset 0.25 give 20 + 60 + 2 = 82: the offset part is cut to a whole number
// before it is added. Profile types count as 100 wide, which adds 1000.
int RoadManager::DrawKey(const XMLRoadData& type) {
    const float w = type.isProfileType() ? kProfileWidth : type.Width;
    const float z = float(int(10.0f * type.ZOffset));
    return int(10.0f * float(type.Priority) + 10.0f * w + z);
}

// Tells whether the camera looks down steeply enough for roads to be drawn without the depth test.
// The limit for viewDirZ grows stricter with distance relative to height. At distance 0, q is
// about 0.333, ratio 0.25 and s 0.5, so a viewDirZ of -0.5 or lower is steep; with distance equal
// to a height of 1000, s is about 0.86.
bool RoadManager::SteepView(float distance, float cameraZ, float viewDirZ, bool cabin) {
    if (cabin) {
        return false;
    }
    const float t = float(std::tan(kSteepAngle));
    // A height below 1 counts as 1, so a camera at or under zero causes neither a division by zero
    // nor a change of sign.
    const float d = std::max(0.0f, distance / std::max(1.0f, cameraZ));
    const float q = (t + d) * (t + d);
    const float ratio = q / (q + 1.0f);
    uint32_t bits;
    std::memcpy(&bits, &ratio, 4);
    // A quick square root: adding the bits of 1.0f and halving the sum halves the exponent. It
    // relies on ratio lying between 0 and 1, which holds as t is above zero, and the sum then fits
    // in 32 bits.
    bits = (bits + 0x3F800000u) >> 1;
    float s;
    std::memcpy(&s, &bits, 4);
    return !(viewDirZ > -s);
}

void RoadManager::setRenderStates() {
    // Defaults come first for the whole set, because the code below changes only the fields where
    // a state differs.
    for (corelib::MatRenderState_t* state : allStates()) {
        state->SetDefaults();
    }
    corelib::MatRenderState_t& b = m_blended;
    // Blended roads write no depth, so they do not hide one another and their order on screen
    // comes from the draw order.
    b.SetDepthMask(false);
    for (int k = 0; k < corelib::MatRenderState_t::kTargets; ++k) {
        b.blend[k].SetColorBlendFunc(corelib::kBlendSrcAlpha, corelib::kBlendInvSrcAlpha);
        b.blend[k].SetAlphaBlendFunc(corelib::kBlendOne, corelib::kBlendZero);
        // Targets from kBlendedTargets on are masked out completely; the first ones take colour
        // but no alpha.
        b.SetTargetColorWriteMask(k, k < kBlendedTargets ? kRGB : 0);
    }
    b.SetCullMode(corelib::kCullBack);
    b.EnablePolygonOffset();
    b.SetPolygonOffset(0.0f, kPolygonBias);
    // The copy takes what m_blended holds at this point, so a setting added to b further down
    // would not reach the grass and no-depth states.
    m_grassMask.CopyFrom(b);
    m_grassMask.EnableZTest(false);
    // Unlike the blended state, the mask pass writes alpha as well to the first target.
    m_grassMask.SetTargetColorWriteMask(0, corelib::MatRenderState_t::kAllChannels);
    m_blendedNoDepth.CopyFrom(b);
    m_blendedNoDepth.EnableZTest(false);
    m_opaque.SetDepthMask(true);
    for (int k = 0; k < corelib::MatRenderState_t::kTargets; ++k) {
        m_opaque.blend[k].SetColorBlendFunc(corelib::kBlendOne, corelib::kBlendZero);
    }
    // River banks keep the winding they were stored with, which faces either way: they draw unculled.
    corelib::MatRenderState_t* sources[] = {&m_blended, &m_grassMask, &m_blendedNoDepth, &m_opaque};
    // Bank state k is a copy of source k, and drawLayer picks it by the same number as the road
    // state. The order here, the states array there and the state kinds must agree.
    for (int k = 0; k < kStateKinds; ++k) {
        m_bankStates[k].CopyFrom(*sources[k]);
        m_bankStates[k].SetCullMode(corelib::kCullNone);
    }
}

std::vector<corelib::MatRenderState_t*> RoadManager::allStates() {
    // setRenderStates and ReleaseDeviceObjects go through this list, so a state left out of it
    // would get no defaults and keep its state blocks.
    std::vector<corelib::MatRenderState_t*> out = {&m_blended, &m_grassMask, &m_blendedNoDepth, &m_opaque};
    for (corelib::MatRenderState_t& state : m_bankStates) {
        out.push_back(&state);
    }
    return out;
}

void RoadManager::makePrograms() {
    corelib::halShaderManager2* shaders = corelib::g_ShaderManager;
    // Without both managers nothing is made: the programs and the declaration stay as they are,
    // and RenderBlock draws nothing while the declaration is null.
    if (!shaders || !corelib::VAMan) {
        return;
    }
    halShader2* vertex = shaders->createShader(kSource, kVertexStage, "-DSHADOW", 1);
    halShader2* pixel = shaders->createShader(kSource, kPixelStage, "-DSHADOW", 1);
    m_blendedProgram = shaders->AddProgram(kBlendedName, vertex, pixel, nullptr, nullptr, nullptr, nullptr, kProgramKind);
    // The vertex shader is linked before the declaration is created against it further down.
    if (vertex) {
        vertex->Link();
    }
    // Profile types use this pixel shader with the vertex shader of the blended program, so one
    // declaration serves both.
    halShader2* opaque = shaders->createShader(kSource, kPixelStage, "-DSHADOW-DOPAQUE", 1);
    m_opaqueProgram = shaders->AddProgram(kBlendedName, vertex, opaque, nullptr, nullptr, nullptr, nullptr, kProgramKind);
    // The offsets follow RoadVert: position at 0, texture coordinates at 12, colour at 20, normal
    // at 24. A change of that struct must be repeated here, while the stride follows through
    // sizeof.
    static const corelib::HALVERTEXELEMENT kElements[] = {
        {0, 0, corelib::HALDECLTYPE_FLOAT3, 0, corelib::HALDECLUSAGE_POSITION, 0},
        {0, 12, corelib::HALDECLTYPE_FLOAT2, 0, corelib::HALDECLUSAGE_TEXCOORD, 0},
        {0, 20, corelib::HALDECLTYPE_COLOR, 0, corelib::HALDECLUSAGE_COLOR, 0},
        {0, 24, corelib::HALDECLTYPE_FLOAT3, 0, corelib::HALDECLUSAGE_NORMAL, 0},
        corelib::kDeclEnd,
    };
    m_declaration = vertex ? corelib::VAMan->CreateVertexDeclaration(kElements, vertex, nullptr) : nullptr;
    halShader2* grassVertex = shaders->createShader(kSource, kVertexStage, "-DGRASS_PASS", 1);
    halShader2* grassPixel = shaders->createShader(kSource, kPixelStage, "-DSHADOW-DGRASS_PASS", 1);
    m_grassProgram =
        shaders->AddProgram(kGrassName, grassVertex, grassPixel, nullptr, nullptr, nullptr, nullptr, kProgramKind);
}

void RoadManager::Restore2() {
    LoadTypeResources();
    setRenderStates();
    makePrograms();
}

// Frees only the device side of the meshes, in the staging records and in the blocks' own road and
// bank records; the layers keep their mesh objects and types.
void RoadManager::releaseBlockDevices() {
    for (auto& record : m_staging) {
        for (RoadLayer* layer : {&record->block, &record->editor}) {
            if (layer->mesh) {
                layer->mesh->ReleaseDevice();
            }
        }
    }
    if (!m_blocks) {
        return;
    }
    for (int j = 0; j < kGridSide; ++j) {
        for (int i = 0; i < kGridSide; ++i) {
            THFBlock* block = m_blocks->block(i, j);
            // A grid place may have no block, and a block may lack either record; both cases end
            // as a null that is skipped.
            for (RoadBlockMesh* record : {block ? block->roads.get() : nullptr, block ? block->riverBanks.get() : nullptr}) {
                if (!record) {
                    continue;
                }
                for (RoadLayer* layer : {&record->block, &record->editor}) {
                    if (layer->mesh) {
                        layer->mesh->ReleaseDevice();
                    }
                }
            }
        }
    }
}

void RoadManager::activateState(corelib::MatRenderState_t* state) {
    // Skips a state that is already active. This is right only while nothing else switches states
    // in between, which is why RenderBlock resets m_lastState for each block.
    if (state != m_lastState) {
        state->Activate();
        m_lastState = state;
    }
}

void RoadManager::ReleaseDeviceObjects() {
    if (m_declaration && corelib::VAMan) {
        corelib::VAMan->DeleteVertexDeclaration(&m_declaration);
    }
    // Cleared even when there was no manager to delete it, since RenderBlock takes a null
    // declaration as the sign to restore.
    m_declaration = nullptr;
    for (halShaderProgram2** program : {&m_blendedProgram, &m_opaqueProgram, &m_grassProgram}) {
        if (*program) {
            corelib::ReleaseShaderProgram(*program);
        }
        *program = nullptr;
    }
    ReleaseTypeResources();
    // The staged meshes themselves go, not only their buffers. Save2 finds no blocks to write
    // until distributeGeometry fills the list again.
    for (auto& record : m_staging) {
        record->next = nullptr;
        record->block.Clear();
        record->editor.Clear();
    }
    m_changed = nullptr;
    releaseBlockDevices();
    RetireRoadMeshBuffers();
    for (corelib::MatRenderState_t* state : allStates()) {
        state->ReleaseStateBlocks();
    }
}

void RoadManager::Render() {
    // Runs before the early exits, so retired buffers are handled even in frames that draw no
    // roads.
    RetireRoadMeshBuffers();
    if (roadsSetting() < 1 || m_staging.empty() || !corelib::context) {
        return;
    }
    corelib::context->SetTransform(corelib::HALTS_VIEW, &corelib::Cam.viewVirt);
    m_sunSpecular[0] = m_sunSpecular[1] = m_sunSpecular[2] = 1.0f;
    const corelib::Vector3<double>& c = corelib::Cam.pos;
    const RoadVisibleBlocks* list = g_PrerenderRes;
    if (!list) {
        corelib::WARNING("RoadManager::Render (before loop): g_PrerenderRes has become null");
        return;
    }
    try {
        const int count = list->count;
        for (int i = 0; i < count; ++i) {
            // The global list is read again for each block because it can vanish or shrink while
            // the loop runs. Then the throw ends the loop, and the blocks already drawn stay
            // drawn.
            list = g_PrerenderRes;
            if (!list || !list->blocks || i >= list->count) {
                throw std::runtime_error("visible blocks gone");
            }
            const RoadVisibleBlock& entry = list->blocks[i];
            const double dx = entry.centre[0] - c.x, dy = entry.centre[1] - c.y, dz = entry.centre[2] - c.z;
            // Distances are computed in double from world positions; a block whose centre is 16000
            // or more away is skipped.
            if (dx * dx + dy * dy + dz * dz < kReach2) {
                RenderBlock(&entry, list);
            }
        }
    } catch (...) {
        // An exception thrown inside RenderBlock ends here too, with the same message, and the
        // remaining blocks are not drawn in this frame.
        corelib::WARNING("RoadManager::Render (catch): g_PrerenderRes has become null in loop");
    }
}

void RoadManager::RenderBlock(const RoadVisibleBlock* entry, const RoadVisibleBlocks*) {
    // Device objects are rebuilt on first use after a release; if the declaration is still null
    // afterwards, the block is skipped below.
    if (!m_declaration) {
        ReleaseDeviceObjects();
        Restore();
    }
    THFBlock* block = entry ? entry->block : nullptr;
    if (!block || !corelib::VAMan || !m_declaration) {
        return;
    }
    RoadBlockMesh* roadsRecord = block->roads.get();
    RoadBlockMesh* banks = block->riverBanks.get();
    // Roads count as absent only when both layers have no types, so a block with nothing but
    // editor roads is still drawn.
    const bool noRoads = !roadsRecord || (roadsRecord->block.types.empty() && roadsRecord->editor.types.empty());
    if (noRoads && (!banks || banks->block.types.empty())) {
        return;
    }
    const bool grassPass = g_grassMaskBundle && corelib::context &&
                           static_cast<const void*>(corelib::context->getCurrentRenderBundle()) == g_grassMaskBundle;
    corelib::VAMan->SetPrimitiveType(corelib::HALPT_TRIANGLELIST);
    if (grassPass) {
        if (!m_grassProgram) {
            return;
        }
        // The grass pass uses this one program for every type, so drawLayer does not choose
        // programs then.
        corelib::g_ShaderManager->setProgram(m_grassProgram);
    }
    float detail = entry->textureDetail;
    // A detail outside 0 to 99999 is replaced by 10 before it is used to pick textures.
    if (detail < 0.0f || detail > kMaxDetail) {
        detail = kDefaultDetail;
    }
    const bool steep = SteepView(entry->distance, float(corelib::Cam.pos.z), corelib::Cam.nose.z,
                                 corelib::RenderWorld::_showCabin);
    // What other drawing left active is unknown, so each block starts with no remembered state. In
    // the grass pass the program is already set, and drawLayer reaches its pixel shader through
    // m_lastProgram.
    m_lastState = nullptr;
    m_lastProgram = grassPass ? m_grassProgram : nullptr;
    // The layers go from bottom to top: loaded roads, river banks, then the editor's roads.
    if (roadsRecord) {
        drawLayer(roadsRecord->block, grassPass, steep, kBlockLayer, detail);
    }
    if (banks) {
        drawLayer(banks->block, grassPass, steep, kBankLayer, detail);
    }
    if (roadsRecord) {
        drawLayer(roadsRecord->editor, grassPass, steep, kEditorLayer, detail);
    }
}

void RoadManager::drawLayer(RoadLayer& layer, bool grassPass, bool steep, LayerKind kind, float detail) {
    const bool banks = kind == kBankLayer;
    // The grass state is the same for the whole layer and is set once here; in other passes the
    // state depends on each type and is set in the loop.
    if (grassPass && banks) {
        activateState(&m_bankStates[kGrassMaskState]);
    } else if (grassPass) {
        activateState(&m_grassMask);
    }
    corelib::TVertexAndIndexBufferSet* set = layer.mesh ? layer.mesh->deviceSet() : nullptr;
    if (!set) {
        return;
    }
    set->SetStream(0, kStride);
    corelib::VAMan->SetVertexDeclaration(m_declaration);  // after the stream, which selects none of its own
    // The list is a member that is cleared and refilled, so its memory is reused from layer to
    // layer.
    std::vector<std::pair<int, int>>& order = m_drawOrder;
    order.clear();
    for (int k = 0; k < layer.typeCount(); ++k) {
        const XMLRoadData* type = types.type(layer.types[size_t(k)]);
        // Pairs sort by key, then by k: keys 82, 40, 82 draw as k = 1, 0, 2. An unknown type gets
        // key 0 only to keep its place and is skipped in the loop.
        order.emplace_back(type ? DrawKey(*type) : 0, k);
    }
    std::sort(order.begin(), order.end());  // the layer index breaks ties, so the order is that of a stable sort
    const corelib::Vector3<float>& o = corelib::Cam.virtOrigin;
    const float shift[4] = {-o.x, -o.y, -o.z, -o.z};
    for (const auto& [key, k] : order) {
        const XMLRoadData* type = types.type(layer.types[size_t(k)]);
        // The type list, the index sets and the device chunks are read with the same k, so a k
        // beyond the end of one of them is skipped.
        if (!type || k >= layer.mesh->setCount() || unsigned(k) >= set->chunkCount()) {
            continue;
        }
        if (!grassPass) {
            int state = kBlendedState;
            halShaderProgram2* program = m_blendedProgram;
            // Profile types are opaque and keep the depth test even in a steep view; only blended
            // types switch to the no-depth state.
            if (type->isProfileType()) {
                state = kOpaqueState;
                program = m_opaqueProgram;
            } else if (steep) {
                state = kNoDepthState;
            }
            if (!program) {
                continue;
            }
            corelib::MatRenderState_t* states[] = {&m_blended, &m_grassMask, &m_blendedNoDepth, &m_opaque};
            activateState(banks ? &m_bankStates[state] : states[state]);
            if (program != m_lastProgram) {
                corelib::g_ShaderManager->setProgram(program);
                // Set only on a program change, but for each block anew, as m_lastProgram is reset
                // there.
                setParam(shaderOf(program, kVertexStage), "BlockShift", SPT_FLOAT4, shift);
                m_lastProgram = program;
            }
        }
        void* texture = GetRoadTexture(type->texture, detail);
        // Without its main texture the type is not drawn; without a bump texture it still is.
        if (!texture) {
            continue;
        }
        halShader2* pixel = shaderOf(m_lastProgram, kPixelStage);
        setParam(pixel, "RoadTex", SPT_SAMPLER, texture);
        void* bump = GetRoadTexture(type->bumpTexture, detail);
        setParam(pixel, "BumpMap", SPT_SAMPLER, bump);
        if (kind == kBlockLayer) {
            setParam(pixel, "SunSpecularColor", SPT_FLOAT3, m_sunSpecular);
        }
        if (!grassPass) {
            const float amount[2] = {type->BumpAmount, type->SpecularDegree};
            setParam(pixel, "BumpSpecAmount", SPT_FLOAT2, amount);
        }
        const corelib::TVertexAndIndexBufferSet::Chunk& chunk = set->chunk(unsigned(k));
        // The call takes one past the highest index: minIndex 0 and maxIndex 39 are passed as 0
        // and 40.
        corelib::VAMan->DrawIndexed(chunk.buffer, chunk.count, 0, chunk.minIndex, chunk.maxIndex + 1,
                                    int(chunk.baseVertex));
    }
}
