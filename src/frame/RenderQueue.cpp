/*
 * Gathers queued materials and immediate geometry into seven buckets and draws one bucket per
 * flush. A material enters the bucket picked by its current pass. A flush first makes sure the
 * rings belong to the current device, then draws the queued materials pass by pass, then the
 * immediate geometry, and leaves the bucket empty. Vertex layouts are made on first use and live
 * as long as the rings' device. Instance records are chained by index in frame arrays, which a
 * reset empties together with the buckets.
 */
#include "frame/RenderQueue.h"

#include "frame/FrameHooks.h"
#include "frame/QueuedMeshDraw.h"
#include "render/MeshMaterial.h"

#include "HAL/d3d11/TextureCache.h"
#include "HAL/d3d11/TextureLoader.h"
#include "context/ContextHooks.h"
#include "context/D3D11context.h"
#include "core/Error.h"
#include "platform/gpu/Context.h"
#include "platform/gpu/Device.h"
#include "render/RenderSettings.h"
#include "render/ShaderParamRegistry.h"

#include <cstring>

#include <algorithm>

namespace corelib {
namespace gpu = dornel::platform::gpu;

namespace {

/// The one queue while it exists: materials that go away at exit may outlive it.
RenderQueue* g_liveQueue = nullptr;

// Indexed by format. Formats 8 and 9 give the stride of stream 0 alone, 32 and 64; the 64 bytes of
// each instance are not counted.
constexpr uint32_t kStrides[kAnyVertexFormat + 1] = {16, 24, 16, 24, 32, 32, 64, 64, 32, 64, 0};

struct BucketSetup {
    int format;
    bool wide;
    uint32_t records;
};
// Row b belongs to bucket b, so the rows must keep the order of the bucket numbers.
constexpr BucketSetup kBucketSetup[kDrawBucketCount] = {
    {4, false, 0}, {6, true, 32}, {4, false, 32}, {4, false, 1024}, {4, false, 128}, {4, false, 32}, {6, true, 32},
};

/// The first semantic index of the instance matrix's columns.
constexpr uint32_t kInstanceSemantic = 4;

/// The elements with the instance stream: stream 1, a matrix's four columns a 64-byte instance.
std::vector<gpu::InputElement> withInstanceStream(std::vector<gpu::InputElement> elements) {
    for (uint32_t column = 0; column < 4; ++column) {
        // The columns become TEXCOORD4 to TEXCOORD7 at bytes 0, 16, 32 and 48, clear of the
        // TEXCOORD0 to 2 that mesh formats use.
        gpu::InputElement e{"TEXCOORD", kInstanceSemantic + column, gpu::ElementFormat::Float4, 1, column * 16};
        e.perInstance = true;
        elements.push_back(e);
    }
    return elements;
}

// The offsets must agree with kStrides: format 4 ends at 24 + 8 = 32, format 6 at 52 + 12 = 64.
// Formats 2, 3 and 5 give an empty list, which SelectVertexFormat takes as nothing to select.
std::vector<gpu::InputElement> elementsOf(int format) {
    using F = gpu::ElementFormat;
    switch (format) {
    case 0:
        return {{"POSITION", 0, F::Float4, 0, 0}};
    case 1:
        return {{"POSITION", 0, F::Float4, 0, 0}, {"TEXCOORD", 0, F::Float2, 0, 16}};
    case 4:
        return {{"POSITION", 0, F::Float3, 0, 0},
                {"COLOR", 0, F::UByte4Norm, 0, 12},
                {"TEXCOORD", 0, F::Float2, 0, 16},
                {"TEXCOORD", 1, F::Short4Norm, 0, 24}};
    case 6:
        return {{"POSITION", 0, F::Float3, 0, 0},
                {"NORMAL", 0, F::Float3, 0, 12},
                {"TEXCOORD", 0, F::Float4, 0, 24},
                {"TEXCOORD", 1, F::Float3, 0, 40},
                {"TEXCOORD", 2, F::Float3, 0, 52}};
    case 7:
        return {{"POSITION", 0, F::Float3, 0, 0},
                {"NORMAL", 0, F::Float3, 0, 12},
                {"TEXCOORD", 0, F::Float2, 0, 24},
                {"BLENDINDICES", 0, F::UByte4, 0, 32},
                {"BLENDWEIGHT", 0, F::UByte4Norm, 0, 36},
                {"TEXCOORD", 1, F::Float3, 0, 40},
                {"TEXCOORD", 2, F::Float3, 0, 52}};
    case 8:
        return withInstanceStream({{"POSITION", 0, F::Float3, 0, 0},
                                   {"NORMAL", 0, F::Float3, 0, 12},
                                   {"TEXCOORD", 0, F::Float2, 0, 24}});
    case 9:
        return withInstanceStream(elementsOf(6));
    default:
        return {};
    }
}

/// Every queued material's pass joins the pass list once; sorted by sort value, ascending.
void collectPasses(DrawBucket& bucket, std::vector<DrawPass*>& passes) {
    for (QueuedMaterial* material : bucket.queuedMaterials()) {
        DrawPass* pass = material->currentPass();
        // Several materials may share a pass; the flag lets it in once, and drawQueuedMaterials
        // must lower it again or the pass would be left out of the next flush.
        if (pass && !pass->inList) {
            pass->inList = true;
            passes.push_back(pass);
        }
    }
    // Sort by (sort value, place in the queue): the order of a stable sort, without the buffer it allocates.
    static std::vector<std::pair<uint64_t, DrawPass*>> keyed;
    keyed.clear();
    for (size_t k = 0; k < passes.size(); ++k) {
        // The sort value fills the high half and the place the low half: value 3 at place 2 gives
        // 0x300000002, which comes before value 3 at place 5 and before value 4 at any place.
        keyed.emplace_back(uint64_t(passes[k]->sortValue()) << 32 | k, passes[k]);
    }
    std::sort(keyed.begin(), keyed.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t k = 0; k < keyed.size(); ++k) {
        passes[k] = keyed[k].second;
    }
}

/// Draws the queued materials from the highest sort value down and empties every material's pending list,
/// those of skipped passes and of materials without a pass included.
void drawQueuedMaterials(DrawBucket& bucket) {
    std::vector<QueuedMaterial*>& queued = bucket.queuedMaterials();
    if (queued.empty()) {
        return;
    }
    callHook(renderQueueHooks().refreshGlobalConstants);
    static std::vector<DrawPass*> passes;
    passes.clear();
    collectPasses(bucket, passes);
    d3d11context.immediate().setTopology(gpu::Topology::Triangles);
    // Walking the ascending list backwards gives the highest sort value first; among equal values
    // the pass queued last is drawn first.
    for (size_t k = passes.size(); k-- > 0;) {
        DrawPass* pass = passes[k];
        pass->inList = false;
        const bool draws = pass->writesDepthOrColour();
        if (draws) {
            pass->activate();
        }
        // The whole queue is scanned for each pass, so the materials of one pass are drawn in the
        // order they were queued, after a single activation.
        for (QueuedMaterial* material : queued) {
            if (material->currentPass() != pass) {
                continue;
            }
            if (draws) {
                material->bindParams(*pass, -1.0f);
                material->drawPending();
            }
            material->clearPending();
        }
    }
    // These materials matched no pass in the loop above, so their lists would otherwise carry over
    // into a later flush.
    for (QueuedMaterial* material : queued) {
        if (!material->currentPass()) {
            material->clearPending();
        }
    }
    queued.clear();
    passes.clear();
}

void completeFinishedJobs() {
    // The pointer is loaded once, so the test and the call use the same value; without a job queue
    // nothing happens.
    if (TAsyncJobQueue* jobs = g_asyncJobQueue.load()) {
        jobs->ProcessFinished();
    }
}

}  // namespace

RenderQueue::RenderQueue() {
    g_liveQueue = this;
    TTextureCache::Init();
    TTextureLoader::Start();
    m_jobs.Start();
    // Set last, so the frame can ask for finished jobs only once the job queue has been started.
    frameHooks().completeBackgroundJobs = completeFinishedJobs;
}

RenderQueue::~RenderQueue() {
    // Cleared first, so a material destroyed from here on returns early from ForgetQueuedMaterial
    // and does not touch buckets that are going away.
    g_liveQueue = nullptr;
    frameHooks().completeBackgroundJobs = nullptr;
    m_jobs.Stop();
    TTextureLoader::Stop();
    TTextureCache::Done();
}

RenderQueueHooks& renderQueueHooks() {
    static RenderQueueHooks hooks;
    return hooks;
}

RenderQueue& GetRenderQueue() {
    static RenderQueue queue;
    return queue;
}

uint32_t RenderQueue::VertexSize(int format) {
    return format >= 0 && format <= kAnyVertexFormat ? kStrides[format] : 0;
}

bool RenderQueue::buffersReady() const {
    // The index ring is made last, so its existence stands for all five. The device test is needed
    // because an expired device and a missing one would compare equal as null.
    return m_index.exists() && m_layoutDevice.lock() == d3d11context.deviceHandle() && d3d11context.device();
}

bool RenderQueue::CreateDynamicBuffers() {
    // The first failure returns before the device is recorded, so the next flush finds the buffers
    // not ready and tries again.
    if (!m_largeInstances.CreateVertexRing(kLargeInstanceRingBytes) ||
        !m_smallInstances.CreateVertexRing(kSmallInstanceRingBytes) ||
        !m_immediate.CreateVertexRing(kImmediateRingBytes) || !m_wide.CreateVertexRing(kWideRingBytes) ||
        !m_index.CreateIndexRing(kIndexRingBytes)) {
        return false;
    }
    m_layoutDevice = d3d11context.deviceHandle();
    // Layouts belong to the device that made them, so the old ones are dropped and
    // SelectVertexFormat makes them anew.
    m_layouts = {};
    if (!MeshMaterial_t::drawObjectHook) {
        InstallQueuedMeshDrawing();
    }
    for (int b = 0; b < kDrawBucketCount; ++b) {
        const BucketSetup& setup = kBucketSetup[b];
        // The bucket is given the address of a ring that is a member of this queue, which is why
        // the queue must not be copied.
        m_buckets[size_t(b)].Setup(setup.format, VertexSize(setup.format), setup.wide ? &m_wide : &m_immediate,
                                   setup.records);
    }
    return true;
}

void RenderQueue::ReleaseDynamicBuffers() {
    for (DynamicRing* ring : {&m_largeInstances, &m_smallInstances, &m_immediate, &m_wide, &m_index}) {
        ring->Release();
    }
    m_layouts = {};
    // Without a recorded device buffersReady fails, so the next flush makes the rings again. What
    // the buckets hold is not touched here.
    m_layoutDevice.reset();
}

void RenderQueue::SelectVertexFormat(int format) {
    gpu::Device* device = d3d11context.device();
    // kAnyVertexFormat is refused too: m_layouts has no slot for it.
    if (!device || format < 0 || format >= kAnyVertexFormat) {
        return;
    }
    std::shared_ptr<gpu::InputLayout>& layout = m_layouts[size_t(format)];
    if (!layout) {
        std::vector<gpu::InputElement> elements = elementsOf(format);
        if (elements.empty()) {
            // The input layout set before stays current.
            return;
        }
        layout = device->createInputLayout(std::move(elements));
    }
    d3d11context.immediate().setInputLayout(layout);
}

bool AddMaterialToDrawBucket(QueuedMaterial* material) {
    DrawPass* pass = material ? material->currentPass() : nullptr;
    if (!pass) {
        return false;
    }
    // The bucket is chosen by the pass current now, while the flush asks for the current pass
    // again; a mode change in between could pair the material with another pass. Duplicates are
    // not checked for.
    GetRenderQueue().bucket(pass->GetDrawBucket()).queuedMaterials().push_back(material);
    return true;
}

int DrawPass::GetDrawBucket() const {
    const int flag = bucketFlag();
    // Flag 4 gives bucket 4 whether the pass blends or not; 0 or a number outside the buckets
    // leaves the choice to blending. The result is therefore a valid bucket index.
    if (flag > 0 && flag < kDrawBucketCount) {
        return flag;
    }
    return blends() ? kBucketBlended : kBucketOpaque;
}

void FlushDrawBucket(Context*, int b) {
    if (b < 0 || b >= kDrawBucketCount) {
        INTERNAL_ERROR("FlushDrawBucket: bucket %d is not one of 0 to 6", b);
    }
    RenderQueue& queue = GetRenderQueue();
    DrawBucket& bucket = queue.bucket(b);
    if (!queue.buffersReady() && !queue.CreateDynamicBuffers()) {
        // With no buffers to draw through, the queued work is dropped so that it does not pile up
        // over the frames.
        bucket.Reset();
        return;
    }
    drawQueuedMaterials(bucket);
    if (!bucket.records().empty()) {
        callHook(renderQueueHooks().refreshGlobalConstants);  // immediate geometry reads cbGlobal too
    }
    const uint32_t flags = renderFlagWord();
    if (b == kBucketBlended) {
        // This drops only the immediate geometry; the bucket's queued materials have already been
        // drawn above.
        if (flags & kTexNoTransparency) {
            bucket.ClearImmediate();
        } else {
            // kTexFastTransparency turns the first argument off, which the other buckets never
            // turn on.
            bucket.DrawQueued((flags & kTexFastTransparency) == 0, queue.indexRing(), true);
        }
    } else {
        bucket.DrawQueued(false, queue.indexRing(), b != kBucketGui);
    }
    bucket.ClearImmediate();
}

QuadVertexBlock g_quadVertexBlock;

void DrawImmediateQuad(const uint32_t indices[6]) {
    constexpr int kQuadFormat = 4;
    constexpr uint32_t kQuadIndices = 6;
    // The caller's temporary parameters are for this quad alone, drawn or not.
    struct ClearTemporary {
        // Being a destructor, this also runs on each early return below.
        ~ClearTemporary() { ShaderParamRegistry::ClearLevel(ShaderParamRegistry::kTemporaryLevel); }
    } clearTemporary;
    RenderQueue& queue = GetRenderQueue();
    if (!queue.buffersReady() && !queue.CreateDynamicBuffers()) {
        return;
    }
    gpu::Context& immediate = d3d11context.immediate();
    immediate.setTopology(gpu::Topology::Triangles);
    queue.SelectVertexFormat(kQuadFormat);
    DynamicRing& vertices = queue.immediateRing();
    void* vertexMemory = vertices.Alloc(sizeof g_quadVertexBlock.bytes);
    DynamicRing& indexRing = queue.indexRing();
    if (!vertexMemory) {
        return;
    }
    std::memcpy(vertexMemory, g_quadVertexBlock.bytes, sizeof g_quadVertexBlock.bytes);
    vertices.BindAndAdvance(0, QuadVertexBlock::kVertexBytes);
    void* indexMemory = indexRing.Alloc(kQuadIndices * sizeof(uint32_t));
    if (!indexMemory) {
        return;
    }
    std::memcpy(indexMemory, indices, kQuadIndices * sizeof(uint32_t));
    indexRing.Unlock();
    // The offset must be read before Advance moves the ring on. It is in bytes, so an offset of 96
    // starts at index 24.
    const uint32_t startIndex = indexRing.offset() / sizeof(uint32_t);
    indexRing.Advance();
    immediate.setIndexBuffer(indexRing.buffer(), true);
    immediate.drawIndexed(kQuadIndices, startIndex, 0);
}

// Builds chains by index: with five records present and previous 3, the new record is 5 and record
// 3 points to it. Giving the same previous twice replaces its link, so the first follower drops
// out of the chain.
int32_t RenderQueue::AddInstance(const InstanceRecord& record, int32_t previous) {
    const auto index = static_cast<int32_t>(m_instances.size());
    m_instances.push_back(record);
    m_instances.back().next = -1;
    if (previous >= 0 && previous < index) {
        m_instances[static_cast<size_t>(previous)].next = index;
    }
    return index;
}

uint32_t RenderQueue::AddInstanceMatrix(const Matrix4_<float>& matrix) {
    m_instanceMatrices.push_back(matrix);
    return static_cast<uint32_t>(m_instanceMatrices.size() - 1);
}

// The pointer leads into the vector, so a later AddInstance may invalidate it; keep the index
// instead.
const InstanceRecord* RenderQueue::instance(int32_t i) const {
    return i >= 0 && static_cast<size_t>(i) < m_instances.size() ? &m_instances[static_cast<size_t>(i)] : nullptr;
}

void RenderQueue::ClearInstances() {
    m_instances.clear();
    m_instanceMatrices.clear();
}

void ForgetQueuedMaterial(const QueuedMaterial* material) {
    // GetRenderQueue would make a queue just to forget a material, or return one already destroyed
    // at exit.
    if (!g_liveQueue) {
        return;
    }
    // All buckets are searched, since the material's current pass may no longer be the one it was
    // queued under.
    for (int b = 0; b < kDrawBucketCount; ++b) {
        g_liveQueue->bucket(b).Forget(material);
    }
}

void ResetDrawBuckets() {
    RenderQueue& queue = GetRenderQueue();
    for (int b = 0; b < kDrawBucketCount; ++b) {
        queue.bucket(b).Reset();
    }
    // The instance arrays are emptied along with the buckets, so indices handed out before are no
    // longer valid.
    queue.ClearInstances();
    callHook(renderQueueHooks().clearInstanceArrays);
}

}  // namespace corelib
