/*
 * Uploads debug vertices to one dynamic buffer and draws them at once, and lends the editor's
 * shader programs to the host's primitives through g_editorPrimitivePrograms. Init makes the
 * ToolDevice that holds the buffer, declarations and render states; the public draws choose a
 * stride, a primitive and a state and end in draw. The program pointers are static members outside
 * that holder, so a build or deletion has to be followed by publishPrograms, or the host keeps old
 * pointers. Device release and restore go through releaseObjects and makeObjects, as Clear and
 * Init do.
 */
#include "land/tool/ToolPrimitive.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "HAL/d3d11/EditorPrimitive.h"
#include "HAL/d3d11/Shader.h"
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "context/Context.h"
#include "context/DeviceResources.h"
#include "land/blocks/THFBlock.h"
#include "render/Camera.h"
#include "render/MatRenderState.h"

namespace land {

using corelib::halShaderProgram2;

// The program pointers are null until buildPrograms fills them and null again after
// deletePrograms, so readers must allow for null between a device release and its restore.
corelib::halShaderProgram2* ToolPrimitive::m_shader = nullptr;
corelib::halShaderProgram2* ToolPrimitive::m_lightShader = nullptr;
corelib::halShaderProgram2* ToolPrimitive::m_texGenShader = nullptr;
corelib::halShaderProgram2* ToolPrimitive::m_mapShader = nullptr;
corelib::halShaderProgram2* ToolPrimitive::m_textShader = nullptr;
corelib::halShaderProgram2* ToolPrimitive::m_3dshader = nullptr;
corelib::halShaderProgram2* ToolPrimitive::m_3dstshader = nullptr;
corelib::halShaderProgram2* ToolPrimitive::m_3dstmshader = nullptr;
float ToolPrimitive::m_lightVector[3] = {0.0f, 0.0f, -1.0f};

namespace {

constexpr int kVertexStage = 0, kPixelStage = 1;
constexpr int kProgramKind = 4;
constexpr int kColourOffset = 12;

struct ProgramSpec {
    const char* name;
    const char* vertex;
    const char* pixel;
    halShaderProgram2** slot;
};

/// In the order they are built.
const ProgramSpec kPrograms[ToolPrimitive::kPrograms] = {
    {"ToolShader0", "ToolVP", "ToolFP", &ToolPrimitive::m_shader},
    {"ToolShader3d", "Tool3d", "Tool3d", &ToolPrimitive::m_3dshader},
    {"ToolShader3dst", "Tool3dst", "Tool3dst", &ToolPrimitive::m_3dstshader},
    {"ToolShader3dstm", "Tool3dstm", "Tool3dstm", &ToolPrimitive::m_3dstmshader},
    {"ToolShader1", "ToolLightVP", "ToolFP", &ToolPrimitive::m_lightShader},
    {"ToolShader3", "TexGenVP", "ToolFP", &ToolPrimitive::m_texGenShader},
    {"ToolShader4", "TexGenVP", "fpTypeMap1x", &ToolPrimitive::m_mapShader},
    {"ToolShader5", "ToolVP_Text", "ToolFP_Text", &ToolPrimitive::m_textShader},
};

/// What lives between Init and Clear: a device-resource holder, so that the device's release frees its
/// buffer, declarations and programs and its restore makes them again.
void publishPrograms();

// Holds raw pointers, so Clear calls releaseObjects before it drops the holder.
struct ToolDevice : corelib::accessorContext {
    static constexpr int kPriority = 1;

    ToolDevice() : accessorContext(kPriority) {
        // The callbacks get this raw address back, so the object must stay where it is. A
        // unique_ptr holds it, and moving that pointer in Init leaves the address unchanged.
        node().target = this;
        // Publishing after the release replaces the freed programs' pointers with null in the
        // host's table. device() is still set then, so the transform and state callbacks stay
        // published.
        node().release = [](void* self) {
            static_cast<ToolDevice*>(self)->releaseObjects();
            publishPrograms();
        };
        node().restore = [](void* self) {
            static_cast<ToolDevice*>(self)->makeObjects();
            publishPrograms();
        };
    }
    void makeObjects();
    void releaseObjects();

    corelib::I_VertexBuffer* buffer = nullptr;
    corelib::halVertexDeclaration* position = nullptr;
    corelib::halVertexDeclaration* coloured = nullptr;
    corelib::MatRenderState_t defaults;
    corelib::MatRenderState_t defaultsNoDepth;
    corelib::MatRenderState_t blended;
    corelib::MatRenderState_t linesNoDepth;
    int lastCount = 0;
};

std::unique_ptr<ToolDevice>& device() {
    static std::unique_ptr<ToolDevice> held;
    return held;
}

corelib::HALVERTEXELEMENT element(uint16_t offset, uint8_t type, uint8_t usage) {
    corelib::HALVERTEXELEMENT e;
    e.stream = 0;
    e.offset = offset;
    e.type = type;
    e.usage = usage;
    return e;
}

corelib::halShader2* vertexShaderOf(halShaderProgram2* program) {
    return program ? program->shaders[kVertexStage] : nullptr;
}

// Returns null when the vertex shader is missing or not drawable, since the declaration is created
// against that shader; draw then skips SetVertexDeclaration.
corelib::halVertexDeclaration* makeDeclaration(bool withColour, halShaderProgram2* program) {
    corelib::halShader2* shader = vertexShaderOf(program);
    if (!corelib::VAMan || !shader || !shader->IsDrawable()) {
        return nullptr;
    }
    std::vector<corelib::HALVERTEXELEMENT> elements{
        element(0, corelib::HALDECLTYPE_FLOAT3, corelib::HALDECLUSAGE_POSITION)};
    if (withColour) {
        elements.push_back(element(kColourOffset, corelib::HALDECLTYPE_COLOR, corelib::HALDECLUSAGE_COLOR));
    }
    // The end marker must come last: CreateVertexDeclaration gets a pointer to the elements and no
    // count.
    elements.push_back(corelib::kDeclEnd);
    return corelib::VAMan->CreateVertexDeclaration(elements.data(), shader, nullptr);
}

void buildPrograms() {
    if (!corelib::g_ShaderManager || !corelib::context) {
        return;
    }
    const corelib::ShaderMacros& macros = corelib::context->getShaderMacros();
    for (const ProgramSpec& spec : kPrograms) {
        corelib::halShader2* vertex = corelib::g_ShaderManager->createShader(spec.vertex, kVertexStage,
                                                                             macros[kVertexStage], 1);
        corelib::halShader2* pixel = corelib::g_ShaderManager->createShader(spec.pixel, kPixelStage,
                                                                            macros[kPixelStage], 1);
        *spec.slot = corelib::g_ShaderManager->AddProgram(spec.name, vertex, pixel, nullptr, nullptr, nullptr,
                                                          nullptr, kProgramKind);
    }
}

void deletePrograms() {
    for (const ProgramSpec& spec : kPrograms) {
        // A reference to the static member, so that the assignment below clears the member itself,
        // even when there is no manager to delete the program.
        halShaderProgram2*& program = *spec.slot;
        if (program && corelib::g_ShaderManager) {
            if (corelib::g_ShaderManager->currentProgram() == program) {
                corelib::g_ShaderManager->setProgram(nullptr);
            }
            corelib::g_ShaderManager->deleteProgram(program);
        }
        program = nullptr;
    }
}

// Runs once, from Init; a device restore does not repeat it. defaultsNoDepth serves draw and
// linesNoDepth serves the host's applyState, with the same setting.
void setUpStates(ToolDevice& d) {
    d.defaultsNoDepth.EnableZTest(false);
    d.blended.EnableBlending(true);
    d.linesNoDepth.EnableZTest(false);
}

/// Transform 0 of the context: the host's transform (16 floats; the same memory serves both conventions),
/// then the camera's world view, for row vectors.
void applyEditorTransform(const float* transform) {
    if (!corelib::context) {
        return;
    }
    const float* view = corelib::Cam.GetMatrix_Real().m;
    float product[16];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                // Row-major product of transform and view, so a row vector meets the transform
                // first. For an identity transform with a shift of 5 in element 12, product[12] =
                // 5 * view[0] + view[12].
                sum += transform[4 * r + k] * view[4 * k + c];
            }
            product[4 * r + c] = sum;
        }
    }
    corelib::context->SetTransform(corelib::HALTS_VIEW, product);
}

void applyEditorState(corelib::EditorState state) {
    ToolDevice* d = device().get();
    if (!d) {
        return;
    }
    switch (state) {
        case corelib::EditorState::Default:
        case corelib::EditorState::Lines:
            d->defaults.Activate();
            break;
        case corelib::EditorState::Blended:
            d->blended.Activate();
            break;
        case corelib::EditorState::LinesNoDepth:
            d->linesNoDepth.Activate();
            break;
    }
}

// Copies the static members into the host's table, nulls included. The two callbacks depend on
// device(), so Init has to store the holder before this call and Clear has to reset it before.
void publishPrograms() {
    corelib::EditorPrimitivePrograms& p = corelib::g_editorPrimitivePrograms;
    p.shader = ToolPrimitive::m_shader;
    p.lightShader = ToolPrimitive::m_lightShader;
    p.textShader = ToolPrimitive::m_textShader;
    p.texGenShader = ToolPrimitive::m_texGenShader;
    p.mapShader = ToolPrimitive::m_mapShader;
    p.shader3d = ToolPrimitive::m_3dshader;
    p.shader3dStm = ToolPrimitive::m_3dstmshader;
    std::copy(ToolPrimitive::m_lightVector, ToolPrimitive::m_lightVector + 3, p.lightVector);
    const bool live = device() != nullptr;
    p.applyTransform = live ? applyEditorTransform : nullptr;
    p.applyState = live ? applyEditorState : nullptr;
}
}  // namespace

// Starts with a release so that a repeated call frees what is still held instead of losing its
// pointers. The programs come before the declarations because makeDeclaration reads their vertex
// shaders.
void ToolDevice::makeObjects() {
    releaseObjects();
    if (corelib::VAMan) {
        buffer = corelib::VAMan->CreateVertexBuffer("Debug render", corelib::HALUSAGE_DYNAMIC, corelib::VBF_INSTANCED);
        buffer->Create(nullptr, ToolPrimitive::kBufferBytes);
    }
    buildPrograms();
    position = makeDeclaration(false, ToolPrimitive::m_texGenShader);
    coloured = makeDeclaration(true, ToolPrimitive::m_shader);
}

// Copes with a partly made holder: each pointer is tested and ends up null, so a second call finds
// nothing to delete.
void ToolDevice::releaseObjects() {
    if (corelib::VAMan) {
        if (buffer) {
            corelib::VAMan->DeleteVertexBuffer(buffer);
        }
        if (position) {
            corelib::VAMan->DeleteVertexDeclaration(&position);
        }
        if (coloured) {
            corelib::VAMan->DeleteVertexDeclaration(&coloured);
        }
    }
    buffer = nullptr;
    position = coloured = nullptr;
    deletePrograms();
    defaults.ReleaseStateBlocks();
    defaultsNoDepth.ReleaseStateBlocks();
    blended.ReleaseStateBlocks();
    linesNoDepth.ReleaseStateBlocks();
}

void ToolPrimitive::Init() {
    Clear();
    auto d = std::make_unique<ToolDevice>();
    setUpStates(*d);
    d->makeObjects();
    d->Register();
    device() = std::move(d);
    setEditorMode(true);
    publishPrograms();
}

void ToolPrimitive::Clear() {
    std::unique_ptr<ToolDevice>& d = device();
    if (d) {
        d->releaseObjects();
        // Unregistering has to come before the reset, or a later device release would call back
        // into freed memory.
        d->Unregister();
        d.reset();
        setEditorMode(false);
    }
    publishPrograms();
}

bool ToolPrimitive::initialised() { return device() != nullptr; }

int ToolPrimitive::lastDrawnCount() { return device() ? device()->lastCount : 0; }

corelib::I_VertexBuffer* ToolPrimitive::vertexBuffer() { return device() ? device()->buffer : nullptr; }

void ToolPrimitive::draw(const void* vertices, int count, int vertexBytes, uint32_t primitive, LineState state) {
    ToolDevice* d = device().get();
    if (!d) {
        return;
    }
    // Zeroed before the tests below, so that a draw that returns early reports 0 and not the
    // previous draw's count.
    d->lastCount = 0;
    if (!d->buffer || !corelib::VAMan || !vertices || count <= 0) {
        return;
    }
    // The product is taken in 64 bits so that a large count cannot wrap before the cap. For
    // 2,000,000 positions, 24,000,000 bytes are cut to 16,777,216, and the division below rounds
    // down to 1,398,101 whole vertices.
    const uint32_t bytes = uint32_t(std::min<uint64_t>(uint64_t(count) * uint64_t(vertexBytes), kBufferBytes));
    const uint32_t drawn = bytes / uint32_t(vertexBytes);
    void* mapped = nullptr;
    // Discard gives up the buffer's earlier contents, so each draw can write from offset 0 without
    // waiting for the GPU to finish with the previous one. A result other than 0 counts as
    // failure.
    if (d->buffer->Lock(0, 0, &mapped, corelib::HALLOCK_DISCARD) != 0 || !mapped) {
        return;
    }
    std::memcpy(mapped, vertices, size_t(drawn) * size_t(vertexBytes));
    d->buffer->Unlock();
    // With LineState::Current neither branch runs, and the render state the caller activated stays
    // in force.
    if (state == LineState::Defaults) {
        d->defaults.Activate();
    } else if (state == LineState::DefaultsNoDepth) {
        d->defaultsNoDepth.Activate();
    }
    if (corelib::g_ShaderManager) {
        corelib::g_ShaderManager->setProgram(m_shader);
    }
    corelib::VAMan->SetStreamSource(0, d->buffer, 0, uint32_t(vertexBytes), corelib::VBF_NONE);
    // The stride alone picks the declaration: 16 bytes means position and colour, and another
    // stride is taken as position only.
    corelib::halVertexDeclaration* declaration = vertexBytes == kColouredBytes ? d->coloured : d->position;
    if (declaration) {
        corelib::VAMan->SetVertexDeclaration(declaration);
    }
    corelib::VAMan->SetPrimitiveType(primitive);
    corelib::VAMan->Draw(drawn, 0);
    d->lastCount = int(drawn);
}

void ToolPrimitive::DrawPoints(const float* points, int count, float /*pointSize*/) {
    draw(points, count, kPositionBytes, corelib::HALPT_POINTLIST, LineState::Current);
}

void ToolPrimitive::DrawColouredPoints(const void* points, int count, float /*pointSize*/) {
    draw(points, count, kColouredBytes, corelib::HALPT_POINTLIST, LineState::Current);
}

void ToolPrimitive::DrawLine(const float* points, int count) {
    draw(points, count, kPositionBytes, corelib::HALPT_LINELIST, LineState::Current);
}

void ToolPrimitive::DrawLine(const float* points, int count, uint32_t colour) {
    // The empty call is passed on rather than dropped here, so that lastDrawnCount becomes 0.
    if (!points || count <= 0) {
        draw(nullptr, 0, kColouredBytes, corelib::HALPT_LINELIST, LineState::Current);
        return;
    }
    // Capped before the copy is allocated, at 16,777,216 / 16 = 1,048,576 vertices, the same
    // number draw would keep.
    const size_t n = std::min<size_t>(size_t(count), kBufferBytes / kColouredBytes);
    std::vector<uint8_t> expanded(n * kColouredBytes);
    for (size_t k = 0; k < n; ++k) {
        // Point k = 2 is read from floats 6 to 8 and written to bytes 32 to 43; its colour goes to
        // bytes 44 to 47.
        std::memcpy(&expanded[k * kColouredBytes], points + 3 * k, kPositionBytes);
        std::memcpy(&expanded[k * kColouredBytes + kColourOffset], &colour, sizeof colour);
    }
    draw(expanded.data(), int(n), kColouredBytes, corelib::HALPT_LINELIST, LineState::Current);
}

void ToolPrimitive::DrawColouredLine(const void* points, int count) {
    draw(points, count, kColouredBytes, corelib::HALPT_LINELIST, LineState::Defaults);
}

void ToolPrimitive::DrawColouredLineNoZ(const void* points, int count) {
    draw(points, count, kColouredBytes, corelib::HALPT_LINELIST, LineState::DefaultsNoDepth);
}

void ToolPrimitive::DrawColouredLineStrip(const void* points, int count) {
    draw(points, count, kColouredBytes, corelib::HALPT_LINESTRIP, LineState::Current);
}

void ToolPrimitive::ActivateCamera(bool enable) {
    if (enable && corelib::context) {
        corelib::context->SetTransform(corelib::HALTS_VIEW, corelib::Cam.GetMatrix_Real().m);
    }
}

// The published copy is written too, so a change reaches the host without publishPrograms. The
// vector is stored as given, without normalising, and outlasts Clear.
void ToolPrimitive::SetLightVector(float x, float y, float z) {
    m_lightVector[0] = x;
    m_lightVector[1] = y;
    m_lightVector[2] = z;
    std::copy(m_lightVector, m_lightVector + 3, corelib::g_editorPrimitivePrograms.lightVector);
}

void ToolPrimitive::GetLightVector(float* x, float* y, float* z) {
    *x = m_lightVector[0];
    *y = m_lightVector[1];
    *z = m_lightVector[2];
}

// A box that is partly in view counts as visible, since any result but kClipOutside does.
bool ToolPrimitive::IsVisible(const float min[3], const float max[3]) {
    const float box[6] = {min[0], min[1], min[2], max[0], max[1], max[2]};
    return corelib::Cam.IsBoxVisible(box) != corelib::kClipOutside;
}

}  // namespace land
