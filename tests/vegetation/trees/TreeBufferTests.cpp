// Tree geometry and instancing buffers over a recording vertex-array manager.
#include <gtest/gtest.h>

#include <cstring>

#include "HAL/d3d11/Shader.h"
#include "HAL/d3d11/ShaderManager.h"
#include "platform/trees/CCore.h"
#include "vegetation/trees/InstancingBuffer.h"
#include "vegetation/trees/MyGeometryBuffer.h"
#include "vegetation/trees/TreeVertex.h"
#include "RecordingVertexArrays.h"

using namespace SpeedTree;
using SpeedTree::testing::RecordingVertexArrays;

namespace {

/// A buffer of `vertices` 12-byte vertices and the given 16-bit indices, made on the device.
struct BuiltBuffer {
    corelib::halShader2 vertexShader;
    corelib::halShaderProgram2 program;
    MyGeometryBuffer buffer;

    // The order counts: the index format has to be set before indices are appended, and the End
    // calls come last because they turn the staged data into device buffers. Each vertex is three
    // zero floats, matching the stride of 12.
    BuiltBuffer(std::uint32_t vertices, const std::vector<std::uint16_t>& indices) {
        program.shaders[0] = &vertexShader;
        const auto elements = TreeVertexLayout::BranchElements(true);
        EXPECT_TRUE(buffer.SetVertexDecl(elements.data(), &program, 12));
        buffer.SetIndexFormat(false);
        buffer.Reserve(vertices, std::uint32_t(indices.size()));
        const std::vector<float> zeros(3 * vertices, 0.0f);
        EXPECT_TRUE(buffer.AppendVertices(zeros.data(), vertices));
        EXPECT_TRUE(buffer.AppendIndices(indices.data(), std::uint32_t(indices.size())));
        EXPECT_TRUE(buffer.EndVertices());
        EXPECT_TRUE(buffer.EndIndices());
    }
    // Release goes through VAMan, so the recorder must be created before a BuiltBuffer and still
    // be alive here.
    ~BuiltBuffer() {
        buffer.Release();
        program.shaders[0] = nullptr;
    }
};

}  // namespace

TEST(TreeGeometryBuffer, IndicesNeedTheirFormatFirst) {
    RecordingVertexArrays vam;
    CCore::ShutDown();
    MyGeometryBuffer buffer;
    const std::uint16_t indices[3] = {0, 1, 2};
    // With no format set the width of an index is unknown, so the append is refused and stages
    // nothing. EndIndices then has nothing to upload: it fails too, and no device buffer is made.
    EXPECT_FALSE(buffer.AppendIndices(indices, 3));
    EXPECT_EQ(buffer.GetIndexCount(), 0u);
    EXPECT_STREQ(CCore::GetError(), "CGeometryBufferRI::AppendIndices, index buffer format must be set first");
    EXPECT_FALSE(buffer.EndIndices());
    EXPECT_EQ(vam.liveIndexBuffers, 0);
}

TEST(TreeGeometryBuffer, StagingBecomesStaticDeviceBuffers) {
    RecordingVertexArrays vam;
    BuiltBuffer built(4, {0, 1, 2, 0, 2, 3});
    MyGeometryBuffer& b = built.buffer;
    EXPECT_EQ(b.GetIndexCount(), 6u) << "12 staged bytes of 2-byte indices";
    EXPECT_EQ(b.GetVertexCount(), 4u);
    // The staged copies are gone after the upload, yet the counts above remain, so drawing does
    // not depend on the staging memory.
    EXPECT_EQ(b.StagedVertexBytes(), 0u);
    EXPECT_EQ(b.StagedIndexBytes(), 0u);
    ASSERT_EQ(vam.vertexBuffers.size(), 1u);
    EXPECT_STREQ(vam.vertexBuffers[0]->getName().c_str(), "SpeedTree:MyGeometryBuffer");
    // 4 vertices of 12 bytes; the 6 indices below take 2 bytes each.
    EXPECT_EQ(vam.vertexBuffers[0]->bytesStored.size(), 48u);
    EXPECT_EQ(vam.lastUsage, corelib::HALUSAGE_STATIC);
    EXPECT_EQ(vam.lastFormat, corelib::VBF_INSTANCED);
    EXPECT_EQ(vam.indexBuffers[0]->bytesStored.size(), 12u);
    EXPECT_EQ(vam.liveDeclarations, 1);
}

TEST(TreeGeometryBuffer, DrawsPassTheirVertexRange) {
    RecordingVertexArrays vam;
    BuiltBuffer built(10, {0, 1, 2, 3, 4, 5});
    MyGeometryBuffer& b = built.buffer;
    // First index 3, 3 indices, first vertex 3, 3 vertices: the manager is told the last vertex, 3
    // + 3 - 1 = 5, and not the count. In the next draw the range is the whole buffer of 10, so the
    // last vertex is 9.
    EXPECT_TRUE(b.DrawIndexed(3, 3, 3, 3));
    EXPECT_TRUE(b.DrawIndexed(0, 6, 0, 0));
    ASSERT_EQ(vam.draws.size(), 2u);
    EXPECT_EQ(vam.draws[0].startIndex, 3u);
    EXPECT_EQ(vam.draws[0].minVertex, 3u);
    EXPECT_EQ(vam.draws[0].maxVertex, 5u);
    EXPECT_EQ(vam.draws[1].maxVertex, 9u) << "vertex count 0 takes the whole buffer";
    EXPECT_EQ(vam.draws[1].streams[0], b.GetVertexBuffer());
    EXPECT_EQ(vam.draws[1].strides[0], 12u);
    EXPECT_EQ(vam.primitive, corelib::HALPT_TRIANGLELIST);

    InstancingBuffer instances;
    instances.Clear();
    instances.Append({{1, 2, 3, 1}, {0, 1, 1, 1}});
    instances.Append({{4, 5, 6, 1}, {0, 1, 1, 1}});
    ASSERT_TRUE(instances.Upload());
    // The instance count comes from the two appended records. The geometry stays in stream 0 and
    // the records go to stream 1, 32 bytes each: two groups of four floats. No vertex range is
    // given, so the whole buffer is passed.
    EXPECT_TRUE(b.DrawInstanced(instances, 0, 6));
    ASSERT_EQ(vam.draws.size(), 3u);
    const auto& draw = vam.draws[2];
    EXPECT_TRUE(draw.instanced);
    EXPECT_EQ(draw.instanceCount, 2u);
    EXPECT_EQ(draw.maxVertex, 9u);
    EXPECT_EQ(draw.streams[1], instances.GetVertexBuffer());
    EXPECT_EQ(draw.strides[1], 32u);
}

TEST(TreeGeometryBuffer, ReleaseGivesEverythingBackAndTheBufferBuildsAgain) {
    RecordingVertexArrays vam;
    BuiltBuffer built(4, {0, 1, 2});
    built.buffer.Release();
    EXPECT_EQ(vam.liveVertexBuffers, 0);
    EXPECT_EQ(vam.liveIndexBuffers, 0);
    EXPECT_EQ(vam.liveDeclarations, 0);
    // Drawing after a release reports success without reaching the manager, so callers need not
    // treat it as an error.
    EXPECT_TRUE(built.buffer.DrawIndexed(0, 3, 0, 0));
    EXPECT_TRUE(vam.draws.empty()) << "a released buffer draws nothing";

    const auto elements = TreeVertexLayout::BranchElements(true);
    ASSERT_TRUE(built.buffer.SetVertexDecl(elements.data(), &built.program, 12));
    // The second build uses the other index width, which shows that the format of the first does
    // not stick. It also skips Reserve, so reserving is optional.
    built.buffer.SetIndexFormat(true);
    const float vertex[3] = {};
    const std::uint32_t indices[3] = {0, 0, 0};
    built.buffer.AppendVertices(vertex, 1);
    built.buffer.AppendIndices(indices, 3);
    EXPECT_TRUE(built.buffer.EndVertices());
    EXPECT_TRUE(built.buffer.EndIndices());
    // 3, not 6: the indices of the first build are not counted again.
    EXPECT_EQ(built.buffer.GetIndexCount(), 3u);
    // The first index buffer left a null entry at the front of the list, so the new one is read
    // from the back.
    EXPECT_EQ(vam.indexBuffers.back()->getIndexSize(), corelib::INDEX_32);
}

TEST(TreeInstancingBuffer, UploadsOnlyChangedRecordsAndDropsPastCapacity) {
    RecordingVertexArrays vam;
    InstancingBuffer instances;
    // The vertex buffer is made on construction, so the recorder must already be in place.
    ASSERT_NE(instances.GetVertexBuffer(), nullptr);
    EXPECT_STREQ(instances.GetVertexBuffer()->getName().c_str(), "SpeedTree::InstancingBuffer");
    instances.Clear();
    EXPECT_FALSE(instances.Upload()) << "cleared and not refilled";

    const MyTreeInstanceVertex record{{1, 2, 3, 1}, {0, 1, 0.5f, 1}};
    for (std::uint32_t i = 0; i < InstancingBuffer::kCapacity; ++i) {
        ASSERT_TRUE(instances.Append(record));
    }
    // A full buffer refuses the record and keeps what it holds; the count stays at the capacity.
    EXPECT_FALSE(instances.Append(record)) << "the 65,537th record";
    EXPECT_EQ(instances.GetCount(), InstancingBuffer::kCapacity);
    EXPECT_TRUE(instances.Upload());
    // A successful upload clears the changed mark, so a second one without new records sends
    // nothing and returns false.
    EXPECT_FALSE(instances.Upload()) << "nothing changed since";
    // The cast holds because the recorder makes every vertex buffer here as a MemoryVertexBuffer.
    auto* device = static_cast<SpeedTree::testing::MemoryVertexBuffer*>(instances.GetVertexBuffer());
    EXPECT_EQ(device->bytesStored.size(), std::size_t(InstancingBuffer::kCapacity) * 32);

    device->refuse = true;
    instances.Clear();
    instances.Append(record);
    EXPECT_FALSE(instances.Upload());
    // Keeping the mark after a failure means the next Upload tries again instead of leaving old
    // records on the device.
    EXPECT_TRUE(instances.HasChanged()) << "a refused upload stays changed";
}

TEST(TreeInstancingBuffer, StorageGrowsWithTheLargestDrawAndIsKeptForTheNext) {
    RecordingVertexArrays vam;
    InstancingBuffer instances;
    EXPECT_EQ(instances.StorageBytes(), 0u) << "a buffer that has not drawn holds no records";
    const MyTreeInstanceVertex record{{1, 2, 3, 1}, {0, 1, 1, 1}};
    constexpr std::uint32_t kDrawn = 1000;
    for (std::uint32_t i = 0; i < kDrawn; ++i) {
        ASSERT_TRUE(instances.Append(record));
    }
    const std::size_t grown = instances.StorageBytes();
    // For 1,000 records of 32 bytes the storage must lie between 32,000 and 64,000 bytes.
    EXPECT_GE(grown, std::size_t(kDrawn) * InstancingBuffer::kStride);
    EXPECT_LE(grown, std::size_t(2 * kDrawn) * InstancingBuffer::kStride) << "at most twice what was drawn";
    // Comparing the address after Clear proves that the memory was kept, which an equal size alone
    // would not.
    const MyTreeInstanceVertex* storage = instances.GetRecords().data();
    instances.Clear();
    for (std::uint32_t i = 0; i < kDrawn; ++i) {
        instances.Append(record);
    }
    EXPECT_EQ(instances.GetRecords().data(), storage) << "the same draw again appends into the same storage";
    EXPECT_EQ(instances.StorageBytes(), grown);
    for (std::uint32_t i = kDrawn; i < InstancingBuffer::kCapacity; ++i) {
        instances.Append(record);
    }
    // The full buffer takes exactly 65,536 * 32 = 2,097,152 bytes, with no spare room from the
    // last growth step.
    EXPECT_EQ(instances.StorageBytes(), std::size_t(InstancingBuffer::kCapacity) * InstancingBuffer::kStride)
        << "never past the cap";
}

TEST(TreeInstancingBuffer, ARestoreBringsTheVertexBufferBack) {
    RecordingVertexArrays vam;
    InstancingBuffer instances;
    // Only the device buffer goes. Records can still be cleared and appended without it, and
    // Upload makes a new one when it finds none.
    instances.ReleaseVertexBuffer();
    EXPECT_EQ(instances.GetVertexBuffer(), nullptr);
    EXPECT_EQ(vam.liveVertexBuffers, 0);
    instances.Clear();
    instances.Append({{0, 0, 0, 1}, {0, 1, 1, 1}});
    EXPECT_TRUE(instances.Upload()) << "the first upload after a release makes the buffer again";
    EXPECT_NE(instances.GetVertexBuffer(), nullptr);
    EXPECT_EQ(vam.liveVertexBuffers, 1);
}
