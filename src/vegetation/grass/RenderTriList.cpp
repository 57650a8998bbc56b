/*
 * Draws a caller's triangle list by copying its vertices and indices into two shared device
 * buffers and issuing one indexed draw. A single holder, made on the first `render_trilist`, owns
 * both buffers and the program and registers for the device's release and restore callbacks. A
 * draw checks that all three objects exist, then fills both buffers, and only then sets the
 * program, the stream and the primitive type, so a failed fill leaves that state untouched. The
 * earlier program and stream are not put back afterwards.
 */
#include "vegetation/grass/RenderTriList.h"

#include <cstring>
#include <mutex>
#include <type_traits>

#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "context/Context.h"
#include "context/DeviceResources.h"

namespace vegetation {
namespace {

using corelib::halShader2;
using corelib::halShaderProgram2;

constexpr const char* kSource = "$core/shaders/Tracers";
constexpr const char* kProgramName = "TracersShaderGrassPass";
// The stage numbers also index the context's shader macros, so each stage is compiled with its own
// defines.
constexpr int kVertexStage = 0;
constexpr int kPixelStage = 1;
constexpr int kProgramKind = 4;
constexpr int kDevicePriority = 65;
constexpr uint32_t kStride = sizeof(Vertex_P4T);

/// The renderer's device objects, one for the process.
class TriListDevice : public corelib::accessorContext {
public:
    // Both callbacks cast their argument straight to `TriListDevice`, so `target` has to be
    // exactly this pointer. The node is filled in before `Register` makes it reachable.
    TriListDevice() : accessorContext(kDevicePriority) {
        node().target = this;
        node().release = [](void* self) { static_cast<TriListDevice*>(self)->Release(); };
        node().restore = [](void* self) { static_cast<TriListDevice*>(self)->Restore(); };
        Register();
    }
    ~TriListDevice() override { Unregister(); }

    // Releases first, so it can run over live objects without leaking them. With a manager or the
    // context absent, all three pointers stay null and `ready` stays false.
    void Restore() {
        Release();
        if (!corelib::VAMan || !corelib::g_ShaderManager || !corelib::context) {
            return;
        }
        vertices = corelib::VAMan->CreateVertexBuffer("RManTriListV2", 0, corelib::VBF_POS4_UV);
        indices = corelib::VAMan->CreateIndexBuffer("RManTriListI2", 0, corelib::INDEX_16);
        const corelib::ShaderMacros& defines = corelib::context->getShaderMacros();
        halShader2* vs = corelib::g_ShaderManager->createShader(kSource, kVertexStage, defines[kVertexStage], 1);
        halShader2* ps = corelib::g_ShaderManager->createShader(kSource, kPixelStage, defines[kPixelStage], 1);
        program = corelib::g_ShaderManager->AddProgram(kProgramName, vs, ps, nullptr, nullptr, nullptr, nullptr,
                                                       kProgramKind);
    }

    void Release() {
        if (corelib::VAMan) {
            if (vertices) {
                corelib::VAMan->DeleteVertexBuffer(vertices);
            }
            if (indices) {
                corelib::VAMan->DeleteIndexBuffer(indices);
            }
        }
        // Cleared even when the manager is gone, so a second release cannot delete the same buffer
        // twice.
        vertices = nullptr;
        indices = nullptr;
        if (program && corelib::g_ShaderManager) {
            corelib::ReleaseShaderProgram(program);
        }
        program = nullptr;
    }

    bool ready() const { return vertices && indices && program; }

    corelib::I_VertexBuffer* vertices = nullptr;
    corelib::I_IndexBuffer* indices = nullptr;
    halShaderProgram2* program = nullptr;
};

// Kept apart from `device` so that `triListProgram` can look at the holder without creating it.
TriListDevice*& deviceSlot() {
    static TriListDevice* device = nullptr;
    return device;
}

/// Made and restored on the first call of the process.
TriListDevice& device() {
    static std::once_flag once;
    std::call_once(once, [] {
        static TriListDevice holder;
        deviceSlot() = &holder;
        holder.Restore();
    });
    return *deviceSlot();
}

/// Writes bytes into fresh memory of the buffer, growing it first when it is too small.
template <class Buffer>
bool fill(Buffer* buffer, const void* data, uint32_t bytes, uint32_t indexSize) {
    // The two `Create` calls take different arguments, hence the compile-time branch. The index
    // buffer is created anew for each list; the vertex buffer only when the list outgrows it, so
    // one of 2400 bytes takes a 1200-byte list as it is.
    if constexpr (std::is_same_v<Buffer, corelib::I_IndexBuffer>) {
        buffer->Create(nullptr, bytes, indexSize);
    } else {
        if (buffer->getSize() < bytes) {
            buffer->Create(nullptr, bytes);
        }
    }
    void* out = nullptr;
    if (buffer->Lock(0, bytes, &out, corelib::HALLOCK_DISCARD) != 0 || !out) {
        return false;
    }
    std::memcpy(out, data, bytes);
    buffer->Unlock();
    return true;
}

}  // namespace

void* triListProgram() {
    TriListDevice* d = deviceSlot();
    return d ? d->program : nullptr;
}

void render_trilist(const Vertex_P4T* vertices, int vertexCount, const uint16_t* indices, int indexCount) {
    TriListDevice& d = device();
    // Integer division drops an incomplete triangle: 8 indices give 3 * 2 = 6, and 2 give 0, which
    // the next test rejects.
    const int drawn = 3 * (indexCount / 3);
    if (!vertices || !indices || vertexCount <= 0 || drawn <= 0 || !corelib::VAMan) {
        return;
    }
    // Covers a first call made before the managers existed: one more attempt per draw, and the
    // list is dropped if that fails too.
    if (!d.ready()) {
        d.Restore();
        if (!d.ready()) {
            return;
        }
    }
    if (!fill(d.vertices, vertices, uint32_t(vertexCount) * kStride, 0) ||
        !fill(d.indices, indices, uint32_t(drawn) * sizeof(uint16_t), sizeof(uint16_t))) {
        return;
    }
    corelib::g_ShaderManager->setProgram(d.program);
    corelib::VAMan->SetStreamSource(0, d.vertices, 0, kStride, corelib::VBF_POS4_UV);
    corelib::VAMan->SetPrimitiveType(corelib::HALPT_TRIANGLELIST);
    corelib::VAMan->DrawIndexed(d.indices, uint32_t(drawn), 0, 0, uint32_t(vertexCount), 0);
}

}  // namespace vegetation
