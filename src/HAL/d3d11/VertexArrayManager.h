#pragma once
/// The vertex-array manager: the one object through which the engine makes and deletes vertex buffers,
/// index buffers and vertex declarations, binds vertex streams, declarations and the primitive type, and
/// draws. One manager exists from the context's `created` to its device release (`VAMan`, null otherwise);
/// every live buffer and declaration stands in a process list for the leak report of its destructor.
///
/// Bindings are cached and applied lazily by the draw prologue: the current program (through
/// `g_drawProgramHooks`), the topology and the input layout when they changed, all four stream records when
/// any of them, or the device buffer behind one (a grown buffer), changed, and the index buffer at every
/// indexed draw. The draw buckets, the full-screen quad, the instanced meshes and the render manager's
/// clear bind vertex input on the device themselves; the device's vertex-input generation tells the
/// prologue so, and it then forgets what it had bound and binds everything again.
/// Deleting a bound buffer or the current declaration clears it from the cache. `SetPrimitiveType`
/// (kPrimitiveReset), which every presented frame calls, empties the streams and the primitive type.
/// Draws with an undefined primitive type, or that the program hook refuses, draw nothing.
/// Render thread only; every use of the immediate context holds the device lock.

#include "HAL/d3d11/VertexBuffer.h"
#include "HAL/d3d11/VertexDeclaration.h"
#include "core/List.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/Shader.h"

#include <cstdint>
#include <memory>

namespace corelib {

class halShader2;

enum HALPrimitiveType : uint32_t {
    HALPT_UNDEFINED = 0,
    HALPT_POINTLIST = 1,
    HALPT_LINELIST = 2,
    HALPT_LINESTRIP = 3,
    HALPT_TRIANGLELIST = 4,
    HALPT_TRIANGLESTRIP = 5,
    HALPT_TRIANGLEFAN = 6,
    HALPT_PATCHLIST3 = 7,
};
/// The primitive type that unsets streams and type (every presented frame).
inline constexpr uint32_t kPrimitiveReset = 0x7fffffff;
inline constexpr int kVertexStreams = 4;

/// What the draw prologue asks of the shader layer; an entry left null is skipped. InstallVertexArrayHooks
/// points both at the shader manager; tests that bind device shaders themselves replace them.
struct DrawProgramHooks {
    /// Binds every stage shader of the current program and sets no shader on a stage the program lacks
    /// but `g_boundShader` records. False when the draw must be skipped (a shader without compiled code).
    bool (*bindProgram)() = nullptr;
    /// Whether the current program has a vertex shader (declarations are built against it).
    bool (*currentVertexShader)() = nullptr;
};
extern DrawProgramHooks g_drawProgramHooks;

class I_VertexArrayManager {
public:
    /// Runs the leak report.
    virtual ~I_VertexArrayManager() = default;                                                          // 0
    virtual I_VertexBuffer* CreateVertexBuffer(const String_<char, 32>& name, uint32_t usage,
                                               VertexBufferFormat format) = 0;                         // 1
    virtual void DeleteVertexBuffer(I_VertexBuffer* buffer) = 0;                                       // 2
    virtual I_IndexBuffer* CreateIndexBuffer(const String_<char, 32>& name, uint32_t usage,
                                             IndexSize indexSize) = 0;                                  // 3
    virtual void DeleteIndexBuffer(I_IndexBuffer* buffer) = 0;                                         // 4
    virtual halVertexDeclaration* CreateVertexDeclaration(const HALVERTEXELEMENT* elements, halShader2* shader,
                                                          void* reserved) = 0;                          // 5
    virtual int SetVertexDeclaration(halVertexDeclaration* declaration) = 0;                            // 6
    virtual int DeleteVertexDeclaration(halVertexDeclaration** ref) = 0;                                // 7
    virtual void DrawIndexed(I_IndexBuffer* ib, uint32_t indexCount, uint32_t startIndex, uint32_t minVertex,
                             uint32_t vertexCount, int baseVertex) = 0;                                 // 8
    virtual void DrawIndexedInstanced(I_IndexBuffer* ib, uint32_t indexCountPerInstance, uint32_t instanceCount,
                                      uint32_t startIndex, uint32_t minVertex, uint32_t vertexCount,
                                      int baseVertex) = 0;                                              // 9
    virtual void DrawInstanced() = 0;                                                                   // 10
    virtual void Draw(uint32_t vertexCount, uint32_t startVertex) = 0;                                  // 11
    virtual void SetPrimitiveType(uint32_t type) = 0;                                                   // 12
    /// The buffer creation hook; none on this device.
    virtual void* OnBufferCreate() { return nullptr; }                                                  // 13
    /// Made empty on first call and kept for the process (this device lists no vertex arrays).
    virtual List* GetVertexArrayList() = 0;                                                             // 14
    virtual void Reserved15() {}                                                                        // 15
    virtual void Reserved16() {}                                                                        // 16
    /// Drops a device index buffer from the binding (an index buffer that grows or goes).
    virtual void ForgetIndexBuffer(const dornel::platform::gpu::Buffer* buffer) = 0;

    /// Binds a stream; for stream 0 also selects a standard declaration (10: the buffer's own format, and
    /// none for format 8). Returns the stride. A stream beyond the four is refused with a fatal error.
    uint32_t SetStreamSource(uint32_t stream, I_VertexBuffer* vb, uint32_t offset, uint32_t stride,
                             VertexShaderDecl decl);

    struct StreamRecord {
        I_VertexBuffer* buffer = nullptr;
        uint32_t offset = 0;
        uint32_t stride = 0;
    };
    const StreamRecord& stream(int i) const { return m_streams[i]; }
    const halVertexDeclaration& currentDeclaration() const { return m_current; }

protected:
    StreamRecord m_streams[kVertexStreams];
    int m_streamsDirty = 1;
    halVertexDeclaration m_current;
};

class TVertexArrayManager_D3D11 : public I_VertexArrayManager {
public:
    using Buffer = dornel::platform::gpu::Buffer;
    using InputLayout = dornel::platform::gpu::InputLayout;

    TVertexArrayManager_D3D11() = default;
    ~TVertexArrayManager_D3D11() override;

    I_VertexBuffer* CreateVertexBuffer(const String_<char, 32>& name, uint32_t usage,
                                       VertexBufferFormat format) override;
    void DeleteVertexBuffer(I_VertexBuffer* buffer) override;
    I_IndexBuffer* CreateIndexBuffer(const String_<char, 32>& name, uint32_t usage, IndexSize indexSize) override;
    void DeleteIndexBuffer(I_IndexBuffer* buffer) override;
    halVertexDeclaration* CreateVertexDeclaration(const HALVERTEXELEMENT* elements, halShader2* shader,
                                                  void* reserved) override;
    int SetVertexDeclaration(halVertexDeclaration* declaration) override;
    int DeleteVertexDeclaration(halVertexDeclaration** ref) override;
    void DrawIndexed(I_IndexBuffer* ib, uint32_t indexCount, uint32_t startIndex, uint32_t minVertex,
                     uint32_t vertexCount, int baseVertex) override;
    void DrawIndexedInstanced(I_IndexBuffer* ib, uint32_t indexCountPerInstance, uint32_t instanceCount,
                              uint32_t startIndex, uint32_t minVertex, uint32_t vertexCount,
                              int baseVertex) override;
    void DrawInstanced() override;
    void Draw(uint32_t vertexCount, uint32_t startVertex) override;
    void SetPrimitiveType(uint32_t type) override;
    List* GetVertexArrayList() override;
    void ForgetIndexBuffer(const Buffer* buffer) override;

    /// Forgets what the device was given; the next draw binds everything.
    void ForgetDeviceBindings();
    uint32_t primitiveType() const { return m_primitive; }
    const Buffer* boundIndexBuffer() const { return m_boundIndexBuffer.get(); }

private:
    /// The prologue of every draw; false when nothing may be drawn.
    bool PrepareDraw(I_IndexBuffer* ib);
    bool bindStreams();
    void bindIndexBuffer(I_IndexBuffer* ib);
    void forgetVertexBuffer(I_VertexBuffer* buffer);
    /// Forgets what the device was given when anyone else has bound vertex input since the manager did.
    void catchUpWithDevice();
    /// What the device holds now is what the manager gave it.
    void noteOwnBindings();
    void checkIndexRange(I_IndexBuffer* ib, uint32_t startIndex, uint32_t indexCount, const char* what);

    std::shared_ptr<Buffer> m_boundIndexBuffer;
    std::shared_ptr<InputLayout> m_boundLayout;
    uint32_t m_primitive = kPrimitiveReset;
    uint32_t m_boundPrimitive = kPrimitiveReset;  ///< the type whose topology the device has
    /// What the device was given for each stream slot.
    std::shared_ptr<Buffer> m_boundStreams[kVertexStreams];
    uint32_t m_boundStrides[kVertexStreams] = {};
    uint32_t m_boundOffsets[kVertexStreams] = {};
    /// The device's vertex-input generation after the manager's last binding.
    uint64_t m_inputGeneration = ~uint64_t(0);
};

/// The one manager, from the context's `created` to its device release.
extern I_VertexArrayManager* VAMan;

/// A new manager for the current context; fatal "%s : Unknown RenderType" for a context of another kind.
I_VertexArrayManager* CreateVertexArrayManager();
/// The live buffers and declarations (for tests and the leak report).
int liveVertexBufferCount();
int liveIndexBufferCount();
int liveDeclarationCount();

/// Sets the render context's entries of the vertex-array manager: made in `created`, deleted by the
/// device release, streams and primitive type reset by every presented frame.
void InstallVertexArrayHooks();

}  // namespace corelib
