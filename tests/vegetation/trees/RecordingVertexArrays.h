/*
 * Code that asks VAMan for buffers gets byte vectors that a test can read back after the upload.
 * Creating and deleting move the live counters, which show whether everything was returned. The
 * indexed draws pass through one helper that adds the vertex streams bound at that moment. Create
 * the recorder before the objects that make buffers through it, and let it outlive them, since
 * they hold plain pointers into its lists.
 */
#pragma once
// A vertex-array manager that keeps buffers in memory and records every draw, for tests of the tree
// buffers without a device. While it lives it is the process's manager (VAMan).
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "HAL/d3d11/VertexArrayManager.h"

namespace SpeedTree::testing {

// Holds the bytes of the last Create. SetData reports success but stores nothing and Lock fails,
// so data sent by those ways cannot be seen in bytesStored.
class MemoryVertexBuffer : public corelib::I_VertexBuffer {
public:
    explicit MemoryVertexBuffer(const corelib::String_<char, 32>& name) : m_name(name) {}
    void setName(const corelib::String_<char, 32>& name) override { m_name = name; }
    const corelib::String_<char, 32>& getName() const override { return m_name; }
    int Create(const void* data, uint32_t bytes) override {
        // Null data stores nothing, whatever size was asked for, and getSize then returns 0.
        bytesStored.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + (data ? bytes : 0));
        ++fills;
        // A refused Create has already stored its bytes and counted as a fill, so a test of a
        // refusal has to look at the caller's state, not at these members.
        return refuse ? -1 : 0;
    }
    int SetData(const void*, uint32_t, uint32_t) override { return 0; }
    int Lock(uint32_t, uint32_t, void**, uint32_t) override { return -1; }
    int Unlock() override { return 0; }
    uint32_t getSize() override { return static_cast<uint32_t>(bytesStored.size()); }

    std::vector<uint8_t> bytesStored;
    int fills = 0;
    bool refuse = false;

private:
    corelib::String_<char, 32> m_name;
};

class MemoryIndexBuffer : public corelib::I_IndexBuffer {
public:
    MemoryIndexBuffer(const corelib::String_<char, 32>& name, corelib::IndexSize size) : m_name(name), m_size(size) {}
    void setName(const corelib::String_<char, 32>& name) override { m_name = name; }
    const corelib::String_<char, 32>& getName() const override { return m_name; }
    int Create(const void* data, uint32_t bytes, uint32_t) override {
        bytesStored.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + (data ? bytes : 0));
        return 0;
    }
    int SetData(const void*, uint32_t, uint32_t) override { return 0; }
    int Lock(uint32_t, uint32_t, void**, uint32_t) override { return -1; }
    int Unlock() override { return 0; }
    dornel::platform::gpu::Buffer* getBuffer() override { return nullptr; }
    // The count follows from the width given at creation: 12 bytes are 6 indices at 16 bits and 3
    // at 32.
    uint32_t getCount() override { return uint32_t(bytesStored.size() / (m_size == corelib::INDEX_16 ? 2 : 4)); }
    corelib::IndexSize getIndexSize() override { return m_size; }

    std::vector<uint8_t> bytesStored;

private:
    corelib::String_<char, 32> m_name;
    corelib::IndexSize m_size;
};

// One indexed draw as the manager received it. The buffer pointers are not owned and serve for
// comparing addresses; after the buffer is deleted they must not be followed.
struct RecordedDraw {
    bool instanced = false;
    corelib::I_IndexBuffer* indices = nullptr;
    uint32_t indexCount = 0, instanceCount = 0, startIndex = 0, minVertex = 0, maxVertex = 0;
    int baseVertex = 0;
    corelib::I_VertexBuffer* streams[2] = {};
    uint32_t strides[2] = {};
};

class RecordingVertexArrays : public corelib::I_VertexArrayManager {
public:
    // The manager in place before is kept and put back by the destructor, so nested recorders must
    // end in the reverse order of their creation.
    RecordingVertexArrays() : m_saved(corelib::VAMan) { corelib::VAMan = this; }
    ~RecordingVertexArrays() override { corelib::VAMan = m_saved; }

    corelib::I_VertexBuffer* CreateVertexBuffer(const corelib::String_<char, 32>& name, uint32_t usage,
                                                corelib::VertexBufferFormat format) override {
        vertexBuffers.push_back(std::make_unique<MemoryVertexBuffer>(name));
        lastUsage = usage;
        lastFormat = format;
        ++liveVertexBuffers;
        // The list owns the buffer and the caller gets a plain pointer. It stays valid as the list
        // grows, because only the owning pointers move.
        return vertexBuffers.back().get();
    }
    void DeleteVertexBuffer(corelib::I_VertexBuffer* buffer) override {
        // The counter falls with each call, whether or not the buffer is found, so deleting one
        // buffer twice shows as a count that is too low.
        --liveVertexBuffers;
        release(vertexBuffers, buffer);
    }
    corelib::I_IndexBuffer* CreateIndexBuffer(const corelib::String_<char, 32>& name, uint32_t,
                                              corelib::IndexSize size) override {
        indexBuffers.push_back(std::make_unique<MemoryIndexBuffer>(name, size));
        ++liveIndexBuffers;
        return indexBuffers.back().get();
    }
    void DeleteIndexBuffer(corelib::I_IndexBuffer* buffer) override {
        --liveIndexBuffers;
        release(indexBuffers, buffer);
    }
    corelib::halVertexDeclaration* CreateVertexDeclaration(const corelib::HALVERTEXELEMENT*, corelib::halShader2*,
                                                           void*) override {
        ++liveDeclarations;
        // Declarations are not kept in a list: the caller holds the only pointer, and
        // DeleteVertexDeclaration frees it and sets that pointer to null. The elements and the
        // shader are ignored.
        return new corelib::halVertexDeclaration;
    }
    int SetVertexDeclaration(corelib::halVertexDeclaration*) override { return 0; }
    int DeleteVertexDeclaration(corelib::halVertexDeclaration** ref) override {
        --liveDeclarations;
        delete *ref;
        *ref = nullptr;
        return 0;
    }
    void DrawIndexed(corelib::I_IndexBuffer* ib, uint32_t indexCount, uint32_t startIndex, uint32_t minVertex,
                     uint32_t vertexCount, int baseVertex) override {
        // An ordinary draw is recorded with an instance count of 1. The sixth argument goes
        // unchanged into maxVertex, which the tests read as the last vertex used: 5 for three
        // vertices starting at 3.
        record({false, ib, indexCount, 1, startIndex, minVertex, vertexCount, baseVertex});
    }
    void DrawIndexedInstanced(corelib::I_IndexBuffer* ib, uint32_t indexCount, uint32_t instances, uint32_t startIndex,
                              uint32_t minVertex, uint32_t vertexCount, int baseVertex) override {
        record({true, ib, indexCount, instances, startIndex, minVertex, vertexCount, baseVertex});
    }
    // These two leave no entry in draws; only the indexed calls are recorded.
    void DrawInstanced() override {}
    void Draw(uint32_t, uint32_t) override {}
    void SetPrimitiveType(uint32_t type) override { primitive = type; }
    corelib::List* GetVertexArrayList() override { return nullptr; }
    void ForgetIndexBuffer(const dornel::platform::gpu::Buffer*) override {}

    std::vector<std::unique_ptr<MemoryVertexBuffer>> vertexBuffers;
    std::vector<std::unique_ptr<MemoryIndexBuffer>> indexBuffers;
    std::vector<RecordedDraw> draws;
    int liveVertexBuffers = 0, liveIndexBuffers = 0, liveDeclarations = 0;
    uint32_t lastUsage = 0, primitive = 0;
    corelib::VertexBufferFormat lastFormat = corelib::VBF_NONE;

private:
    void record(RecordedDraw draw) {
        for (int s = 0; s < 2; ++s) {
            // The streams are copied now because a later draw may bind others.
            draw.streams[s] = stream(s).buffer;
            draw.strides[s] = stream(s).stride;
        }
        draws.push_back(draw);
    }
    template <class T, class B>
    static void release(std::vector<std::unique_ptr<T>>& list, B* buffer) {
        for (auto& owned : list) {
            if (owned.get() == buffer) {
                // The entry is emptied, not erased, so the others keep their places in creation
                // order. Code that walks the lists must therefore skip null entries.
                owned.reset();
            }
        }
    }

    corelib::I_VertexArrayManager* m_saved;
};

}  // namespace SpeedTree::testing
