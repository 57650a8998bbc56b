/*
 * Sets up and takes down the global drawing state for mesh tests, and checks the normals the queue
 * has packed. Opening swaps a global hook and makes buckets and buffers; closing undoes this, so
 * the two calls must come in pairs.
 */
#include "MeshDrawDevice.h"

#include "3d/mesh/MeshSettings.h"
#include "context/Context.h"
#include "frame/RenderPassMode.h"
#include "frame/RenderQueue.h"
#include "sfs/SFS.h"
#include "support/OffscreenContext.h"

#include <gtest/gtest.h>

#include <cstring>

namespace dornel::test {
namespace {

/// Where the packed normal starts in a queued mesh vertex.
constexpr size_t kNormalOffset = 24;
constexpr double kShortScale = 32767.0;

}  // namespace

void MeshDrawDevice::open(const char16_t* title, int size) {
    // The hooks are saved before one is replaced, since closing writes this copy back.
    m_savedHooks = corelib::g_contextHooks;
    corelib::g_contextHooks.renderFlags = [] { return 0u; };
    mapStockAssets();
    corelib::Context::initStartUp();
    ASSERT_NO_FATAL_FAILURE(openOffscreen(title, size, size));
    corelib::ResetDrawBuckets();
    ASSERT_TRUE(corelib::GetRenderQueue().CreateDynamicBuffers());
    corelib::g_drawCollisions = corelib::kDrawMeshes;
}

void MeshDrawDevice::close() {
    corelib::ResetDrawBuckets();
    // The buffers are released while the off-screen context is still open.
    corelib::GetRenderQueue().ReleaseDynamicBuffers();
    closeOffscreen();
    corelib::g_contextHooks = m_savedHooks;
    SFS_ClearPathMap();
    corelib::SetRenderPassMode(0);
}

void expectPackedNormals(const corelib::DrawBucket& bucket, const corelib::VertexData& file,
                         const corelib::Matrix4_<float>& model, const corelib::Matrix4_<float>& view) {
    // Stops on a mismatch, since the loop reads the file's vertices by the bucket's index.
    ASSERT_EQ(bucket.vertexCount(), file.vertices.size());
    for (uint32_t i = 0; i < bucket.vertexCount(); ++i) {
        int16_t packed[3];
        std::memcpy(packed, bucket.vertexBytes().data() + size_t(i) * bucket.vertexSize() + kNormalOffset,
                    sizeof packed);
        const corelib::MeshVertex& v = file.vertices[i];
        float world[3], expected[3];
        for (int r = 0; r < 3; ++r) {
            world[r] = model(r, 0) * v.nx + model(r, 1) * v.ny + model(r, 2) * v.nz;
        }
        for (int r = 0; r < 3; ++r) {
            expected[r] = view(r, 0) * world[0] + view(r, 1) * world[1] + view(r, 2) * world[2];
        }
        for (int k = 0; k < 3; ++k) {
            // The tolerance is about 65 steps of the short scale (0.002 * 32767).
            EXPECT_NEAR(packed[k] / kShortScale, expected[k], 2e-3) << "vertex " << i << " axis " << k;
        }
    }
}

}  // namespace dornel::test
