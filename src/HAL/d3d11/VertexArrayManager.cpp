/*
 * Records what callers want bound and gives it to the device only when a draw needs it. Setters
 * change the stream records, the current declaration and the primitive type; `PrepareDraw` then
 * compares these with what the device was last given and sends the differences. A generation
 * counter read from the device context shows whether other code has bound vertex input in between.
 * Creation and deletion also keep process-wide lists of live objects, which the destructor reports
 * and clears. Device errors during binding and drawing are caught and logged, while misuse such as
 * an index range beyond its buffer goes to `CoreERROR`.
 */
#include "HAL/d3d11/VertexArrayManager.h"

#include "HAL/d3d11/Shader.h"
#include "HAL/d3d11/ShaderManager.h"
#include "context/ContextHooks.h"
#include "context/D3D11context.h"
#include "core/Error.h"
#include "platform/gpu/Context.h"
#include "platform/gpu/GpuError.h"

#include <algorithm>
#include <mutex>

namespace corelib {

namespace gpu = dornel::platform::gpu;

I_VertexArrayManager* VAMan = nullptr;
DrawProgramHooks g_drawProgramHooks;

namespace {

// Takes the message, the source name and the line number, in that order.
constexpr const char* kHalError = "HAL Error: %s: %s(%d)";
constexpr const char* kSource = "HAL\\d3d11\\TVertexArrayManager_D3D11";
constexpr int kNoShaderLine = 456;
constexpr int kLayoutLine = 521;
constexpr int kNullDeclarationLine = 539;

// Holds plain pointers without owning them: removing an item or clearing the list deletes nothing.
// Each list has its own mutex, which guards the list but not the objects in it.
template <class T>
struct LiveList {
    std::mutex lock;
    ArrayDynamic<T*> items;

    void add(T* item) {
        std::scoped_lock hold(lock);
        items.push_back(item);
    }
    /// Unlists an item; the last one moves into its place. False when it was not listed.
    bool remove(T* item) {
        std::scoped_lock hold(lock);
        for (unsigned i = 0; i < items.count; ++i) {
            if (items[i] == item) {
                items[i] = items.back();
                items.resize(items.count - 1);
                return true;
            }
        }
        return false;
    }
    int count() {
        std::scoped_lock hold(lock);
        return static_cast<int>(items.count);
    }
};

// The list is built on first use and shared by the whole process, so it outlives any one manager.
// The same holds for the two lists below.
LiveList<I_VertexBuffer>& liveVertexBuffers() {
    static LiveList<I_VertexBuffer> list;
    return list;
}
LiveList<I_IndexBuffer>& liveIndexBuffers() {
    static LiveList<I_IndexBuffer> list;
    return list;
}
LiveList<halVertexDeclaration>& liveDeclarations() {
    static LiveList<halVertexDeclaration> list;
    return list;
}

// Only ever counts up, which lets a cached copy of a declaration be recognised by its ID after the
// original is gone.
int g_nextDeclarationId = 1;

// Gives the device buffer behind an engine buffer. A null pointer or another buffer class fails
// the cast and yields the static empty pointer, which exists so that a reference can be returned
// in every case.
const std::shared_ptr<gpu::Buffer>& deviceBufferOf(I_VertexBuffer* buffer) {
    static const std::shared_ptr<gpu::Buffer> none;
    auto* d3d = dynamic_cast<TVertexBuffer_D3D11*>(buffer);
    return d3d ? d3d->deviceBuffer() : none;
}

const std::shared_ptr<gpu::Buffer>& deviceBufferOf(I_IndexBuffer* buffer) {
    static const std::shared_ptr<gpu::Buffer> none;
    auto* d3d = dynamic_cast<TIndexBuffer_D3D11*>(buffer);
    return d3d ? d3d->deviceBuffer() : none;
}

// Leaves `out` untouched when it returns false. `kPrimitiveReset` also lands in the default case,
// so after a reset nothing is drawn until a real type is set.
bool topologyOf(uint32_t type, gpu::Topology* out) {
    switch (type) {
    case HALPT_POINTLIST: *out = gpu::Topology::Points; return true;
    case HALPT_LINELIST: *out = gpu::Topology::Lines; return true;
    case HALPT_LINESTRIP: *out = gpu::Topology::LineStrip; return true;
    case HALPT_TRIANGLELIST: *out = gpu::Topology::Triangles; return true;
    case HALPT_TRIANGLESTRIP: *out = gpu::Topology::TriangleStrip; return true;
    case HALPT_PATCHLIST3: *out = gpu::Topology::Patches3; return true;
    default: return false;  // fans and undefined types have no topology
    }
}

/// Appends the elements up to the end element, folding later texture coordinates at one place into aliases.
void collectElements(const HALVERTEXELEMENT* elements, halVertexDeclaration& declaration) {
    for (int i = 0;; ++i) {
        // Tested before the element is read, so a list without an end element is never read past
        // `kMaxDeclElements` entries. The end element itself must lie within that number.
        if (i == kMaxDeclElements) {
            CoreERROR("CreateVertexDeclaration: no end element within %d elements", kMaxDeclElements);
        }
        const HALVERTEXELEMENT& e = elements[i];
        if (e.type == HALDECLTYPE_UNUSED) {
            break;
        }
        // Added before the folding below, so the name also covers elements that end up only as
        // aliases.
        declaration.name += declElementKey(e);
        if (e.usage == HALDECLUSAGE_TEXCOORD) {
            const HALVERTEXELEMENT* first = nullptr;
            // Looks only at elements already kept, so all later duplicates refer to the same first
            // one. Texture coordinates 0, 3 and 5 at stream 0, offset 12 keep element 0 and give
            // the aliases {0, 3} and {0, 5}.
            for (const HALVERTEXELEMENT& earlier : declaration.elements) {
                if (earlier.usage == HALDECLUSAGE_TEXCOORD && earlier.stream == e.stream &&
                    earlier.offset == e.offset) {
                    first = &earlier;
                    break;
                }
            }
            if (first) {
                declaration.aliases.push_back({first->usageIndex, e.usageIndex});
                continue;
            }
        }
        declaration.elements.push_back(e);
    }
    // The end element was not copied by the loop; it is put back because `inputElements` stops at
    // it.
    declaration.elements.push_back(kDeclEnd);
}

/// The device's description of the elements; a type without a format, an unknown usage or a stream beyond
/// the four is refused.
std::vector<gpu::InputElement> inputElements(const halVertexDeclaration& declaration) {
    std::vector<gpu::InputElement> out;
    for (const HALVERTEXELEMENT& e : declaration.elements) {
        if (e.type == HALDECLTYPE_UNUSED) {
            break;
        }
        gpu::InputElement element;
        const char* semantic = declUsageName(e.usage);
        // This condition also does work: `declTypeFormat` writes the element's format when it
        // accepts the type.
        if (!semantic || !declTypeFormat(e.type, &element.format) || e.stream >= kVertexStreams) {
            WARNING("CreateVertexDeclaration: element stream %d, offset %d, type %d, usage %d is not supported",
                    e.stream, e.offset, e.type, e.usage);
            CoreERROR(kHalError, "Error: Can't create vertex declaration", kSource, kLayoutLine);
        }
        element.semantic = semantic;
        element.semanticIndex = e.usageIndex;
        element.stream = e.stream;
        element.offset = e.offset;
        element.perInstance = e.classification == HAL_INPUT_PER_INSTANCE_DATA;
        element.instanceStep = e.instanceStepRate;
        out.push_back(std::move(element));
    }
    return out;
}

/// The first stage that a program may lack and whose shader is then taken off the device.
constexpr int kFirstOptionalStage = 2;

/// The prologue's program step: the current program's stages bound, stages it lacks unbound.
bool bindCurrentProgramForDraw() {
    if (!g_ShaderManager || !g_ShaderManager->currentProgram()) {
        return true;  // nothing to bind; the draw uses what the device has
    }
    if (!BindCurrentProgram()) {
        return false;  // a shader without compiled code: the draw is skipped
    }
    // Stages 0 and 1 are never unbound here. For the others the device is called only if
    // `g_boundShader` records a shader, and that record is cleared with it so that the next draw
    // does not unbind again.
    for (int stage = kFirstOptionalStage; stage < kShaderStages; ++stage) {
        if (!g_ShaderManager->stageShader(stage) && g_boundShader[stage]) {
            std::unique_lock<std::recursive_mutex> hold = d3d11context.deviceLock();
            d3d11context.immediate().setShader(static_cast<gpu::Stage>(stage), nullptr);
            g_boundShader[stage] = nullptr;
        }
    }
    return true;
}

// Gives false, not an error, when there is no shader manager or no current program;
// `CreateVertexDeclaration` turns that into its own fatal message.
bool currentProgramHasVertexShader() {
    return g_ShaderManager && g_ShaderManager->currentProgram() && g_ShaderManager->stageShader(0);
}

}  // namespace

int liveVertexBufferCount() { return liveVertexBuffers().count(); }
int liveIndexBufferCount() { return liveIndexBuffers().count(); }
int liveDeclarationCount() { return liveDeclarations().count(); }

// ---- streams -------------------------------------------------------------------------------------------------------

uint32_t I_VertexArrayManager::SetStreamSource(uint32_t stream, I_VertexBuffer* vb, uint32_t offset, uint32_t stride,
                                               VertexShaderDecl decl) {
    if (stream >= kVertexStreams) {
        CoreERROR("SetStreamSource: stream %u is beyond the %d streams", stream, kVertexStreams);
    }
    // Only stream 0 chooses a declaration. `VBF_NONE` asks for the format of the buffer itself; an
    // instanced buffer, or one that is null or of another class, leaves the current declaration as
    // it is.
    if (stream == 0) {
        int format = decl;
        if (format == VBF_NONE) {
            auto* d3d = dynamic_cast<TVertexBuffer_D3D11*>(vb);
            format = d3d && d3d->format() != VBF_INSTANCED ? d3d->format() : VBF_NONE;
        }
        if (format >= 0 && format < kStandardVertexFormats) {
            g_VDManager.SetDecl(static_cast<VertexShaderDecl>(format));
        }
    }
    StreamRecord& record = m_streams[stream];
    // Binding the same values again costs nothing at the next draw. A device buffer replaced
    // behind an unchanged `vb` is not seen here; `bindStreams` finds it by comparing device
    // buffers.
    if (record.buffer != vb || record.offset != offset || record.stride != stride) {
        record = {vb, offset, stride};
        m_streamsDirty = 1;
    }
    return stride;
}

// ---- buffers ---------------------------------------------------------------------------------------------------------

TVertexArrayManager_D3D11::~TVertexArrayManager_D3D11() {
    {
        // Buffers still listed are named but not deleted, since their owners still hold the
        // pointers. Clearing the list keeps a later manager from reporting them again. The braces
        // release each lock before the next list is taken.
        LiveList<I_IndexBuffer>& list = liveIndexBuffers();
        std::scoped_lock hold(list.lock);
        for (I_IndexBuffer* buffer : list.items) {
            WARNING("Leak!!!: indexBuffer '%s' is not deleted", buffer->getName().c_str());
        }
        list.items.clear();
    }
    {
        LiveList<I_VertexBuffer>& list = liveVertexBuffers();
        std::scoped_lock hold(list.lock);
        for (I_VertexBuffer* buffer : list.items) {
            WARNING("Leak!!!: vertexBuffer '%s' is not deleted", buffer->getName().c_str());
        }
        list.items.clear();
    }
    LiveList<halVertexDeclaration>& list = liveDeclarations();
    std::scoped_lock hold(list.lock);
    for (halVertexDeclaration* declaration : list.items) {
        WARNING("Leak!!!: vertex declaration ID = '%d' is not deleted", declaration->ID);
    }
    list.items.clear();
}

I_VertexBuffer* TVertexArrayManager_D3D11::CreateVertexBuffer(const String_<char, 32>& name, uint32_t usage,
                                                              VertexBufferFormat format) {
    auto* buffer = new TVertexBuffer_D3D11(name, usage, format);
    liveVertexBuffers().add(buffer);
    return buffer;
}

void TVertexArrayManager_D3D11::forgetVertexBuffer(I_VertexBuffer* buffer) {
    // Runs through all the records because one buffer may be bound to several streams. A record
    // left behind would make the next `bindStreams` read a deleted object.
    for (StreamRecord& record : m_streams) {
        if (record.buffer == buffer) {
            record = {};
            m_streamsDirty = 1;
        }
    }
}

void TVertexArrayManager_D3D11::DeleteVertexBuffer(I_VertexBuffer* buffer) {
    if (!buffer) {
        return;
    }
    // The records and the live list must drop the pointer before the object goes.
    forgetVertexBuffer(buffer);
    liveVertexBuffers().remove(buffer);
    delete buffer;
}

I_IndexBuffer* TVertexArrayManager_D3D11::CreateIndexBuffer(const String_<char, 32>& name, uint32_t usage,
                                                            IndexSize indexSize) {
    auto* buffer = new TIndexBuffer_D3D11(name, usage, indexSize);
    liveIndexBuffers().add(buffer);
    return buffer;
}

void TVertexArrayManager_D3D11::ForgetIndexBuffer(const Buffer* buffer) {
    // Compares device buffers, not engine ones, so it does nothing unless this very buffer was the
    // last one bound.
    if (!buffer || m_boundIndexBuffer.get() != buffer) {
        return;
    }
    if (d3d11context.device()) {
        std::unique_lock<std::recursive_mutex> hold = d3d11context.deviceLock();
        // Must come before the binding below. `noteOwnBindings` marks the device state as the
        // manager's own, and without this check it would hide bindings made by other code since
        // the last draw.
        catchUpWithDevice();
        d3d11context.immediate().setIndexBuffer(nullptr, false, 0);
        noteOwnBindings();
    }
    m_boundIndexBuffer.reset();
}

void TVertexArrayManager_D3D11::DeleteIndexBuffer(I_IndexBuffer* buffer) {
    if (!buffer) {
        return;
    }
    // The device buffer has to be asked for while the engine object still exists.
    ForgetIndexBuffer(buffer->getBuffer());
    liveIndexBuffers().remove(buffer);
    delete buffer;
}

List* TVertexArrayManager_D3D11::GetVertexArrayList() {
    static List* list = new List();  // kept for the process, always empty on this device
    return list;
}

// ---- declarations ------------------------------------------------------------------------------------------------------

halVertexDeclaration* TVertexArrayManager_D3D11::CreateVertexDeclaration(const HALVERTEXELEMENT* elements,
                                                                         halShader2* shader, void* reserved) {
    if (!elements) {
        return nullptr;
    }
    auto declaration = std::make_unique<halVertexDeclaration>();
    declaration->ID = g_nextDeclarationId++;
    collectElements(elements, *declaration);
    // A vertex shader only has to be present, either passed in or in the current program. The
    // layout itself is made from the elements alone.
    bool haveShader = shader || (g_drawProgramHooks.currentVertexShader && g_drawProgramHooks.currentVertexShader());
    if (!haveShader) {
        CoreERROR(kHalError, "Error: Can't create vertex declaration : VertexShader = NULL", kSource, kNoShaderLine);
    }
    std::vector<gpu::InputElement> description = inputElements(*declaration);
    gpu::Device* device = d3d11context.device();
    if (!device) {
        CoreERROR(kHalError, "Error: Can't create vertex declaration", kSource, kLayoutLine);
    }
    // A device failure is only logged: the declaration is still listed and returned, but without
    // an input layout.
    try {
        declaration->inputLayout = device->createInputLayout(std::move(description));
    } catch (const gpu::GpuError& error) {
        WARNING("CreateVertexDeclaration");
        WARNING("%s", error.what());
    }
    // This one reference belongs to the caller, who gives it back through
    // `DeleteVertexDeclaration`. The `unique_ptr` keeps ownership until the declaration is listed,
    // so an exception before then frees it.
    declaration->refCount = 1;
    liveDeclarations().add(declaration.get());
    return declaration.release();
}

// Copies the declaration into `m_current` and does not touch the device; the layout is bound by
// the next draw that finds it changed.
int TVertexArrayManager_D3D11::SetVertexDeclaration(halVertexDeclaration* declaration) {
    if (!declaration) {
        CoreERROR(kHalError, "NULL vertex declaration!", kSource, kNullDeclarationLine);
    }
    if (m_current.ID == declaration->ID && m_current.inputLayout == declaration->inputLayout) {
        m_current.refCount = declaration->refCount;  // the same declaration again: IDs are never reused
        return 0;
    }
    m_current.elements = declaration->elements;
    m_current.aliases = declaration->aliases;
    m_current.inputLayout = declaration->inputLayout;
    m_current.name = declaration->name;
    m_current.refCount = declaration->refCount;
    m_current.ID = declaration->ID;
    return 0;
}

// Clears the caller's pointer in every case, but frees the object only with its last reference.
// With a count of 2, the first call lowers it to 1 and returns, and the second removes and deletes
// it.
int TVertexArrayManager_D3D11::DeleteVertexDeclaration(halVertexDeclaration** ref) {
    halVertexDeclaration* declaration = *ref;
    *ref = nullptr;
    if (!declaration || --declaration->refCount > 0) {
        return 0;
    }
    // `m_current` is a copy, so the match is by ID and not by address.
    if (m_current.ID == declaration->ID) {
        m_current = halVertexDeclaration();  // a freed declaration stays current no longer
    }
    liveDeclarations().remove(declaration);
    delete declaration;
    return 0;
}

// ---- the draw prologue -------------------------------------------------------------------------------------------

void TVertexArrayManager_D3D11::catchUpWithDevice() {
    // A different generation means that other code has bound vertex input, so the cached bindings
    // no longer describe the device.
    if (d3d11context.immediate().vertexInputGeneration() != m_inputGeneration) {
        ForgetDeviceBindings();
    }
}

void TVertexArrayManager_D3D11::noteOwnBindings() {
    m_inputGeneration = d3d11context.immediate().vertexInputGeneration();
}

void TVertexArrayManager_D3D11::ForgetDeviceBindings() {
    m_boundIndexBuffer.reset();
    m_boundLayout.reset();
    // `PrepareDraw` refuses this value as a type to draw with, so the next drawable type is sure
    // to differ and its topology is sent again.
    m_boundPrimitive = kPrimitiveReset;
    for (auto& stream : m_boundStreams) {
        stream.reset();
    }
    // The old strides and offsets may stay, because this flag makes `bindStreams` rewrite every
    // slot without comparing.
    m_streamsDirty = 1;
}

bool TVertexArrayManager_D3D11::bindStreams() {
    bool changed = m_streamsDirty != 0;
    // Runs only when no record was changed. It catches a vertex buffer that got a new device
    // buffer while its record stayed the same.
    for (int i = 0; i < kVertexStreams && !changed; ++i) {
        const StreamRecord& record = m_streams[i];
        changed = deviceBufferOf(record.buffer) != m_boundStreams[i] || record.stride != m_boundStrides[i] ||
                  record.offset != m_boundOffsets[i];
    }
    if (!changed) {
        return true;
    }
    try {
        std::unique_lock<std::recursive_mutex> hold = d3d11context.deviceLock();
        for (int i = 0; i < kVertexStreams; ++i) {  // every record, empty ones as none
            const StreamRecord& record = m_streams[i];
            m_boundStreams[i] = deviceBufferOf(record.buffer);
            m_boundStrides[i] = record.stride;
            m_boundOffsets[i] = record.offset;
            d3d11context.immediate().setVertexBuffer(static_cast<uint32_t>(i), m_boundStreams[i], record.stride,
                                                     record.offset);
        }
    } catch (const gpu::GpuError& error) {
        // Some slots may already be set at this point. Forgetting everything marks the streams as
        // changed, so the next draw tries all of them again.
        WARNING("Set VB Failed.");
        ForgetDeviceBindings();
        return false;
    }
    m_streamsDirty = 0;
    return true;
}

void TVertexArrayManager_D3D11::bindIndexBuffer(I_IndexBuffer* ib) {
    try {
        m_boundIndexBuffer = deviceBufferOf(ib);
        std::unique_lock<std::recursive_mutex> hold = d3d11context.deviceLock();
        // Any index size other than `INDEX_16` is bound as 32-bit. There is no comparison with the
        // last binding, so each indexed draw sets its buffer anew.
        d3d11context.immediate().setIndexBuffer(m_boundIndexBuffer, ib->getIndexSize() != INDEX_16, 0);
    } catch (const gpu::GpuError& error) {
        WARNING("Set Index Buffer Failed.");
    }
}

// The order matters: the program comes first and may refuse the draw, then foreign bindings are
// detected, then cached state is compared and sent. A draw refused for its primitive type has
// therefore already bound its program.
bool TVertexArrayManager_D3D11::PrepareDraw(I_IndexBuffer* ib) {
    if (!d3d11context.device()) {
        return false;
    }
    if (g_drawProgramHooks.bindProgram && !g_drawProgramHooks.bindProgram()) {
        return false;
    }
    // Has to precede the comparisons below, which would otherwise skip state that other code has
    // replaced on the device.
    catchUpWithDevice();
    gpu::Topology topology;
    if (!topologyOf(m_primitive, &topology)) {
        return false;
    }
    if (m_primitive != m_boundPrimitive) {
        std::unique_lock<std::recursive_mutex> hold = d3d11context.deviceLock();
        d3d11context.immediate().setTopology(topology);
        m_boundPrimitive = m_primitive;
    }
    if (m_current.inputLayout != m_boundLayout) {
        std::unique_lock<std::recursive_mutex> hold = d3d11context.deviceLock();
        d3d11context.immediate().setInputLayout(m_current.inputLayout);
        m_boundLayout = m_current.inputLayout;
    }
    if (!bindStreams()) {
        return false;
    }
    if (ib) {
        bindIndexBuffer(ib);
    }
    // Taken after the last binding; an earlier reading would make the manager's own calls look
    // foreign at the next draw and cause everything to be bound again.
    noteOwnBindings();
    return true;
}

void TVertexArrayManager_D3D11::checkIndexRange(I_IndexBuffer* ib, uint32_t startIndex, uint32_t indexCount,
                                                const char* what) {
    if (!ib) {
        CoreERROR("%s: no index buffer", what);
    }
    // Added in 64 bits so that a large start cannot wrap to a small end. With 36 indices, start 30
    // and count 6 end at 36 and pass, while start 33 ends at 39 and is fatal.
    uint64_t end = uint64_t(startIndex) + indexCount;
    if (end > ib->getCount()) {
        CoreERROR("%s: indices %u to %llu lie beyond the %u of index buffer '%s'", what, startIndex,
                  static_cast<unsigned long long>(end), ib->getCount(), ib->getName().c_str());
    }
}

// `minVertex` and `vertexCount` are not used on this device.
void TVertexArrayManager_D3D11::DrawIndexed(I_IndexBuffer* ib, uint32_t indexCount, uint32_t startIndex,
                                            uint32_t minVertex, uint32_t vertexCount, int baseVertex) {
    checkIndexRange(ib, startIndex, indexCount, "DrawIndexed");
    // The zero test comes second, so an empty draw still applies the pending bindings.
    if (!PrepareDraw(ib) || indexCount == 0) {
        return;
    }
    try {
        std::unique_lock<std::recursive_mutex> hold = d3d11context.deviceLock();
        d3d11context.immediate().drawIndexed(indexCount, startIndex, baseVertex);
    } catch (const gpu::GpuError& error) {
        WARNING("DrawIndexed");
    }
}

void TVertexArrayManager_D3D11::DrawIndexedInstanced(I_IndexBuffer* ib, uint32_t indexCountPerInstance,
                                                     uint32_t instanceCount, uint32_t startIndex, uint32_t minVertex,
                                                     uint32_t vertexCount, int baseVertex) {
    checkIndexRange(ib, startIndex, indexCountPerInstance, "DrawIndexedInstanced");
    // As in `DrawIndexed`, the bindings are applied even if either count is zero.
    if (!PrepareDraw(ib) || indexCountPerInstance == 0 || instanceCount == 0) {
        return;
    }
    try {
        std::unique_lock<std::recursive_mutex> hold = d3d11context.deviceLock();
        d3d11context.immediate().drawIndexedInstanced(indexCountPerInstance, instanceCount, startIndex, baseVertex, 0);
    } catch (const gpu::GpuError& error) {
        WARNING("DrawIndexedInstanced");
    }
}

void TVertexArrayManager_D3D11::DrawInstanced() {
    CoreERROR("%s : Not implemented", "TVertexArrayManager_D3D11::DrawInstanced");
}

void TVertexArrayManager_D3D11::Draw(uint32_t vertexCount, uint32_t startVertex) {
    // With no index buffer given, the one bound on the device is left as it is.
    if (!PrepareDraw(nullptr) || vertexCount == 0) {
        return;
    }
    try {
        std::unique_lock<std::recursive_mutex> hold = d3d11context.deviceLock();
        d3d11context.immediate().draw(vertexCount, startVertex);
    } catch (const gpu::GpuError& error) {
        WARNING("Draw");
    }
}

void TVertexArrayManager_D3D11::SetPrimitiveType(uint32_t type) {
    // A reset empties the records and also unbinds the device slots at once, without waiting for a
    // draw. It then falls through to the end, where the reset value becomes the primitive type and
    // stops draws until another is set.
    if (type == kPrimitiveReset) {
        for (StreamRecord& record : m_streams) {
            // Streams that were already empty do not raise the flag, so repeated resets cause no
            // extra binding.
            if (record.buffer || record.offset || record.stride) {
                m_streamsDirty = 1;
            }
            record = {};
        }
        if (d3d11context.device()) {
            std::unique_lock<std::recursive_mutex> hold = d3d11context.deviceLock();
            // Checks for foreign bindings before `noteOwnBindings` below takes over the new
            // generation; otherwise a layout or topology set by other code would go unnoticed.
            catchUpWithDevice();
            for (int i = 0; i < kVertexStreams; ++i) {
                d3d11context.immediate().setVertexBuffer(static_cast<uint32_t>(i), nullptr, 0, 0);
                // The cached slots are emptied along with the device's so that later comparisons
                // in `bindStreams` hold.
                m_boundStreams[i].reset();
                m_boundStrides[i] = m_boundOffsets[i] = 0;
            }
            noteOwnBindings();
        }
    }
    if (type == m_primitive) {
        return;
    }
    m_primitive = type;  // given to the device by the next draw
}

// ---- the manager's life ------------------------------------------------------------------------------------------

I_VertexArrayManager* CreateVertexArrayManager() {
    if (!context || context->getRenderType() != D3D11context::kRenderType) {
        CoreERROR("%s : Unknown RenderType", "CreateVertexArrayManager");
    }
    return new TVertexArrayManager_D3D11();
}

void InstallVertexArrayHooks() {
    g_drawProgramHooks.bindProgram = bindCurrentProgramForDraw;
    g_drawProgramHooks.currentVertexShader = currentProgramHasVertexShader;
    g_contextHooks.createVertexArrayManager = [] {
        // The old manager goes first, so its leak report runs, and clears the shared lists, before
        // the new one can add to them. Deleting null is harmless on the first call.
        delete VAMan;
        VAMan = CreateVertexArrayManager();
    };
    g_contextHooks.deleteVertexArrayManager = [] {
        delete VAMan;
        // Owners test this pointer before deleting their buffers, so it must not keep pointing at
        // the deleted manager.
        VAMan = nullptr;
    };
    g_contextHooks.resetVertexStreams = [] {
        // The hook may run while no manager exists, and then there is nothing to reset.
        if (VAMan) {
            VAMan->SetPrimitiveType(kPrimitiveReset);
        }
    };
}

}  // namespace corelib
