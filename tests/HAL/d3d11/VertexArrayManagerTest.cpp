// The vertex-array manager: declarations of every element type across four streams drawn and read back,
// stream caching after reorders, resets, growth and deletion, refills within one frame, the standard
// declarations and the leak report.
#include "VertexArrayFixture.h"

#include "support/LogCapture.h"

#include <cmath>
#include <cstring>

namespace corelib::testing {
namespace {

/// A triangle that covers the whole target, as float2 positions.
constexpr float kCover[6] = {-1, -1, 3, -1, -1, 3};

// Sets the five fields the tests vary and no others. A per-instance element is made by assigning
// classification and instanceStepRate on the returned copy, as the instancing test does.
HALVERTEXELEMENT el(uint16_t stream, uint16_t offset, uint8_t type, uint8_t usage, uint8_t index) {
    HALVERTEXELEMENT e;
    e.stream = stream;
    e.offset = offset;
    e.type = type;
    e.usage = usage;
    e.usageIndex = index;
    return e;
}

// The byte an 8-bit normalised target stores for v: clamp to 0..1, scale, round. 8192 / 32767 is
// about 0.25, times 255 is 63.75, so 64; a negative input gives 0.
uint8_t unorm8(double v) { return static_cast<uint8_t>(std::lround(std::fmin(std::fmax(v, 0.0), 1.0) * 255.0)); }

// One step of tolerance per channel absorbs rounding differences between the expected value and
// the GPU's conversion. The size check comes first because the loop indexes seen by want's length;
// a mismatch ends this helper, not the test that called it.
void expectNear(const std::vector<uint8_t>& seen, const std::vector<uint8_t>& want) {
    ASSERT_EQ(seen.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(seen[i], want[i], 1) << "channel " << i;
    }
}

// Owns the vertex buffers of one test. Tests declare it as a local, so its destructor runs when
// the body ends, before the fixture's TearDown, and gives each buffer back to the manager that
// made it. A failed ASSERT returns early and still frees them.
class Streams {
public:
    explicit Streams(I_VertexArrayManager& vam) : m_vam(vam) {}
    ~Streams() {
        for (I_VertexBuffer* vb : m_buffers) {
            m_vam.DeleteVertexBuffer(vb);
        }
    }
    // The returned pointer stays owned by this object: a test must not delete it as well, or the
    // destructor would delete it a second time. Null data with a size makes a buffer that is
    // filled later through Lock.
    I_VertexBuffer* make(const void* data, uint32_t bytes, uint32_t usage = HALUSAGE_STATIC,
                         VertexBufferFormat format = VBF_NONE) {
        I_VertexBuffer* vb = m_vam.CreateVertexBuffer("stream", usage, format);
        vb->Create(data, bytes);
        m_buffers.push_back(vb);
        return vb;
    }

private:
    I_VertexArrayManager& m_vam;
    std::vector<I_VertexBuffer*> m_buffers;
};

struct TypeCase {
    const char* name;
    uint8_t type;
    // Selects the shader pair through useShaders: integer types need an integer input, the
    // normalised and float types a float one.
    InputKind kind;
    std::vector<uint8_t> vertex;  ///< one vertex of the type, repeated for all three
    std::vector<uint8_t> rgba;    ///< the pixel the shader writes
};

// Copies the values in the machine's own byte order, as a vertex buffer holds them:
// raw<int16_t>({51, 204}) gives four bytes.
template <class T>
std::vector<uint8_t> raw(std::initializer_list<T> values) {
    std::vector<uint8_t> out(values.size() * sizeof(T));
    std::memcpy(out.data(), values.begin(), out.size());
    return out;
}

// Two rules give the expected pixels: a component the type lacks reads 0 for y and z and 1 for w,
// and the target stores a float as its value times 255. So float1 0.2 gives 51, 0, 0, 255, and
// ushort2n's 13107 / 65535 = 0.2 gives 51 too. Values below 0, such as short2n's -8192, clamp to
// 0. The ubyte4, short2 and short4 rows carry whole numbers that come back as the same bytes.
std::vector<TypeCase> typeCases() {
    // Half floats: 0.25 = 0x3400, 0.5 = 0x3800, 0.75 = 0x3A00, 1 = 0x3C00.
    return {
        {"float1", HALDECLTYPE_FLOAT1, InputKind::Float, raw<float>({0.2f}), {51, 0, 0, 255}},
        {"float2", HALDECLTYPE_FLOAT2, InputKind::Float, raw<float>({0.2f, 0.4f}), {51, 102, 0, 255}},
        {"float3", HALDECLTYPE_FLOAT3, InputKind::Float, raw<float>({0.2f, 0.4f, 0.6f}), {51, 102, 153, 255}},
        {"float4", HALDECLTYPE_FLOAT4, InputKind::Float, raw<float>({0.2f, 0.4f, 0.6f, 0.8f}), {51, 102, 153, 204}},
        {"colour", HALDECLTYPE_COLOR, InputKind::Float, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {"ubyte4n", HALDECLTYPE_UBYTE4N, InputKind::Float, {200, 100, 50, 25}, {200, 100, 50, 25}},
        {"short2n", HALDECLTYPE_SHORT2N, InputKind::Float, raw<int16_t>({8192, -8192}),
         {unorm8(8192 / 32767.0), 0, 0, 255}},
        {"short4n", HALDECLTYPE_SHORT4N, InputKind::Float, raw<int16_t>({8192, 24000, -1, 32767}),
         {unorm8(8192 / 32767.0), unorm8(24000 / 32767.0), 0, 255}},
        {"ushort2n", HALDECLTYPE_USHORT2N, InputKind::Float, raw<uint16_t>({13107, 52428}),
         {unorm8(13107 / 65535.0), unorm8(52428 / 65535.0), 0, 255}},
        {"ushort4n", HALDECLTYPE_USHORT4N, InputKind::Float, raw<uint16_t>({13107, 52428, 6553, 65535}),
         {unorm8(13107 / 65535.0), unorm8(52428 / 65535.0), unorm8(6553 / 65535.0), 255}},
        {"half2", HALDECLTYPE_FLOAT16_2, InputKind::Float, raw<uint16_t>({0x3400, 0x3A00}), {64, 191, 0, 255}},
        {"half4", HALDECLTYPE_FLOAT16_4, InputKind::Float, raw<uint16_t>({0x3400, 0x3800, 0x3A00, 0x3C00}),
         {64, 128, 191, 255}},
        {"ubyte4", HALDECLTYPE_UBYTE4, InputKind::UInt, {51, 102, 153, 204}, {51, 102, 153, 204}},
        // A missing w reads 1, which the shader divides by 255.
        {"short2", HALDECLTYPE_SHORT2, InputKind::Int, raw<int16_t>({51, 204}), {51, 204, 0, 1}},
        {"short4", HALDECLTYPE_SHORT4, InputKind::Int, raw<int16_t>({51, 102, 153, 255}), {51, 102, 153, 255}},
    };
}

// Each type is drawn on one stream, and the stream number rotates with the case, so the fifteen
// types put five on each of streams 1 to 3. Every case builds its own declaration, draws one
// covering triangle and reads one pixel.
TEST_F(VertexArrayTest, EveryElementTypeReachesTheShaderFromEveryStream) {
    Streams streams(vam());
    I_VertexBuffer* positions = streams.make(kCover, sizeof kCover);
    vam().SetPrimitiveType(HALPT_TRIANGLELIST);
    int n = 0;
    for (const TypeCase& c : typeCases()) {
        // The remainder runs 0, 1, 2, so float1 goes to stream 1, float2 to 2, float3 to 3 and
        // float4 to 1 again. Stream 0 is kept for the positions.
        uint16_t stream = static_cast<uint16_t>(1 + n++ % 3);
        SCOPED_TRACE(std::string(c.name) + " on stream " + std::to_string(stream));
        std::vector<uint8_t> three;
        // All three corners get the same value, so interpolation across the triangle can't change
        // it and one covered pixel is enough.
        for (int i = 0; i < 3; ++i) {
            three.insert(three.end(), c.vertex.begin(), c.vertex.end());
        }
        I_VertexBuffer* values = streams.make(three.data(), static_cast<uint32_t>(three.size()));
        const HALVERTEXELEMENT elements[] = {el(0, 0, HALDECLTYPE_FLOAT2, HALDECLUSAGE_POSITION, 0),
                                             el(stream, 0, c.type, HALDECLUSAGE_TEXCOORD, 0), kDeclEnd};
        halVertexDeclaration* decl = vam().CreateVertexDeclaration(elements, nullptr, nullptr);
        ASSERT_NE(decl->inputLayout, nullptr);
        useShaders(c.kind);
        clearScreen();
        vam().SetVertexDeclaration(decl);
        vam().SetStreamSource(0, positions, 0, 8, VBF_NONE);
        // The stride is the size of one vertex of the type: 4 bytes for float1, 8 for short4, 16
        // for float4.
        vam().SetStreamSource(stream, values, 0, static_cast<uint32_t>(c.vertex.size()), VBF_NONE);
        vam().Draw(3, 0);
        expectNear(pixelRGBA(5, 5), c.rgba);
        vam().DeleteVertexDeclaration(&decl);
        EXPECT_EQ(decl, nullptr);
        // The reset empties the stream cache, so this case's stream doesn't stay set for the next
        // case, which uses another number. It also drops the primitive type, without which a draw
        // paints nothing, hence the second call.
        vam().SetPrimitiveType(kPrimitiveReset);
        vam().SetPrimitiveType(HALPT_TRIANGLELIST);
    }
}

/// Position on stream 0 and one channel of the colour on each of streams 1 to 3, of three kinds.
class FourStreams : public VertexArrayTest {
protected:
    void SetUp() override {
        VertexArrayTest::SetUp();
        // Reads two streams: a float2 position from stream 0 and the whole colour, four normalised
        // bytes, from stream 1. Tests that use decl therefore give strides of 8 and 4.
        static const HALVERTEXELEMENT elements[] = {
            el(0, 0, HALDECLTYPE_FLOAT2, HALDECLUSAGE_POSITION, 0),
            el(1, 0, HALDECLTYPE_UBYTE4N, HALDECLUSAGE_TEXCOORD, 0),
            kDeclEnd,
        };
        decl = vam().CreateVertexDeclaration(elements, nullptr, nullptr);
        useShaders();
        vam().SetPrimitiveType(HALPT_TRIANGLELIST);
    }
    // Undoes SetUp in reverse: the declaration is deleted while the manager is still there, then
    // the base class closes down.
    void TearDown() override {
        vam().DeleteVertexDeclaration(&decl);
        VertexArrayTest::TearDown();
    }
    /// A stream-1 buffer of three colours.
    I_VertexBuffer* colours(Streams& streams, uint8_t r, uint8_t g, uint8_t b) {
        const uint8_t c[12] = {r, g, b, 255, r, g, b, 255, r, g, b, 255};
        return streams.make(c, sizeof c);
    }
    halVertexDeclaration* decl = nullptr;
};

TEST_F(FourStreams, FourStreamsOfMixedTypesFeedOneVertex) {
    Streams streams(vam());
    // Three further streams with a different type each. The element on stream 3 starts at byte 4,
    // so this also covers an offset within the vertex: with a stride of 8 it reads bytes 4 to 7,
    // 12 to 15 and 20 to 23.
    const HALVERTEXELEMENT elements[] = {
        el(0, 0, HALDECLTYPE_FLOAT2, HALDECLUSAGE_POSITION, 0),
        el(1, 0, HALDECLTYPE_FLOAT4, HALDECLUSAGE_TEXCOORD, 0),
        el(2, 0, HALDECLTYPE_FLOAT16_2, HALDECLUSAGE_TEXCOORD, 1),
        el(3, 4, HALDECLTYPE_SHORT2N, HALDECLUSAGE_TEXCOORD, 2),
        kDeclEnd,
    };
    // TEXCOORD0 is the colour; the other streams must arrive too, or the layout would be refused. The
    // shader sums nothing of them, so the check is that every stream is bound: an unbound stream fed
    // by the layout is a validation error.
    halVertexDeclaration* four = vam().CreateVertexDeclaration(elements, nullptr, nullptr);
    const float c1[12] = {0.2f, 0.4f, 0.6f, 1, 0.2f, 0.4f, 0.6f, 1, 0.2f, 0.4f, 0.6f, 1};
    const uint16_t c2[6] = {0x3800, 0x3800, 0x3800, 0x3800, 0x3800, 0x3800};
    // Twelve shorts are 24 bytes, three vertices of the 8-byte stride. The values don't matter to
    // the picture, only that the stream is there.
    const int16_t c3[12] = {0};
    vam().SetVertexDeclaration(four);
    vam().SetStreamSource(0, streams.make(kCover, sizeof kCover), 0, 8, VBF_NONE);
    vam().SetStreamSource(1, streams.make(c1, sizeof c1), 0, 16, VBF_NONE);
    vam().SetStreamSource(2, streams.make(c2, sizeof c2), 0, 4, VBF_NONE);
    vam().SetStreamSource(3, streams.make(c3, sizeof c3), 0, 8, VBF_NONE);
    clearScreen();
    vam().Draw(3, 0);
    expectNear(pixelRGBA(8, 8), {51, 102, 153, 255});
    vam().DeleteVertexDeclaration(&four);
}

// Setting stream 0 can also select a standard declaration. Here the buffer and the call both carry
// VBF_NONE, so decl has to stay current and stream 1, set earlier, has to survive; otherwise the
// pixel would not be 10, 20, 30.
TEST_F(FourStreams, StreamZeroSetAfterStreamOneKeepsStreamOne) {
    Streams streams(vam());
    vam().SetVertexDeclaration(decl);
    vam().SetStreamSource(1, colours(streams, 10, 20, 30), 0, 4, VBF_NONE);
    vam().SetStreamSource(0, streams.make(kCover, sizeof kCover), 0, 8, VBF_NONE);
    clearScreen();
    vam().Draw(3, 0);
    expectNear(pixelRGBA(3, 3), {10, 20, 30, 255});
}

TEST_F(FourStreams, StreamsSetAgainAfterAResetAreBoundAgain) {
    Streams streams(vam());
    I_VertexBuffer* positions = streams.make(kCover, sizeof kCover);
    I_VertexBuffer* colour = colours(streams, 40, 50, 60);
    // The same buffers and declaration are set in every round. If the reset left old pointers in
    // the cache, setting an equal pointer could pass for no change and the draw would run without
    // its streams. Rounds two and three are the ones that would show it.
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        vam().SetPrimitiveType(kPrimitiveReset);  // what every presented frame does
        EXPECT_EQ(vam().stream(0).buffer, nullptr);
        vam().SetPrimitiveType(HALPT_TRIANGLELIST);
        vam().SetVertexDeclaration(decl);
        vam().SetStreamSource(0, positions, 0, 8, VBF_NONE);
        vam().SetStreamSource(1, colour, 0, 4, VBF_NONE);
        clearScreen();
        vam().Draw(3, 0);
        expectNear(pixelRGBA(3, 3), {40, 50, 60, 255});
    }
}

TEST_F(FourStreams, AGrownBufferIsBoundAgainWithoutBeingSetAgain) {
    Streams streams(vam());
    const uint8_t small[12] = {1, 2, 3, 255, 1, 2, 3, 255, 1, 2, 3, 255};
    // The first colours take 12 bytes. The draw below binds the device buffer that holds them, so
    // the later growth has a stale binding to replace.
    I_VertexBuffer* colour = streams.make(small, sizeof small, HALUSAGE_STATIC);
    vam().SetVertexDeclaration(decl);
    vam().SetStreamSource(0, streams.make(kCover, sizeof kCover), 0, 8, VBF_NONE);
    vam().SetStreamSource(1, colour, 0, 4, VBF_NONE);
    vam().Draw(3, 0);
    // Eight colours are 32 bytes, more than the 12 the buffer holds, so Create can't refill it in
    // place.
    std::vector<uint8_t> large;
    for (int i = 0; i < 8; ++i) {
        large.insert(large.end(), {90, 80, 70, 255});
    }
    colour->Create(large.data(), static_cast<uint32_t>(large.size()));  // a new, larger device buffer
    clearScreen();
    // No SetStreamSource comes between the growth and this draw. The cached I_VertexBuffer pointer
    // is the same as before, so comparing it alone would miss the change; the draw has to notice
    // the new device buffer behind it.
    vam().Draw(3, 0);
    expectNear(pixelRGBA(3, 3), {90, 80, 70, 255});
}

// Draws eight columns from the same two buffers, refilled before each draw, and reads the target
// only after the last one. Each discard must leave the vertices of the draws already issued
// untouched; if a refill overwrote them, earlier columns would show a later column's place or
// colour.
TEST_F(FourStreams, DiscardingManyTimesInOneFrameKeepsEveryDrawsVertices) {
    Streams streams(vam());
    // Null data with a size: the storage exists from the start, 48 bytes for six float2 positions,
    // and the first contents come from the locks in the loop.
    I_VertexBuffer* quad = streams.make(nullptr, 6 * 8, HALUSAGE_DYNAMIC);
    I_VertexBuffer* colour = streams.make(nullptr, 6 * 4, HALUSAGE_DYNAMIC);
    vam().SetVertexDeclaration(decl);
    // The streams are set once for all eight draws. The discards below must keep these settings
    // valid without another SetStreamSource.
    vam().SetStreamSource(0, quad, 0, 8, VBF_NONE);
    vam().SetStreamSource(1, colour, 0, 4, VBF_NONE);
    clearScreen();
    constexpr int kColumns = 8;
    for (int i = 0; i < kColumns; ++i) {
        // Clip space is 2 wide, so a column is 0.25: i = 0 spans -1 to -0.75 and i = 7 spans 0.75
        // to 1. The columns share edges but don't overlap.
        float x0 = -1 + 2.0f * i / kColumns, x1 = -1 + 2.0f * (i + 1) / kColumns;
        const float v[12] = {x0, -1, x1, -1, x0, 1, x1, -1, x1, 1, x0, 1};
        void* p = nullptr;
        // A discard gives up the old contents, so all six vertices are written again each time.
        // The pointer is used only up to Unlock, and the buffer must be unlocked before the draw.
        quad->Lock(0, 0, &p, HALLOCK_DISCARD);
        std::memcpy(p, v, sizeof v);
        quad->Unlock();
        colour->Lock(0, 0, &p, HALLOCK_DISCARD);
        for (int k = 0; k < 6; ++k) {
            // Red tells the columns apart and stays within a byte: 20 for the first, 160 for the
            // last. Green repeats the column number.
            const uint8_t c[4] = {static_cast<uint8_t>(20 * (i + 1)), static_cast<uint8_t>(i), 7, 255};
            std::memcpy(static_cast<uint8_t*>(p) + 4 * k, c, 4);
        }
        colour->Unlock();
        vam().Draw(6, 0);
    }
    for (int i = 0; i < kColumns; ++i) {
        SCOPED_TRACE(i);
        // One pixel to the right of the column's left edge, which keeps the sample off the border
        // with the column before it.
        int x = i * kSize / kColumns + 1;
        EXPECT_EQ(pixelRGBA(x, 8), (std::vector<uint8_t>{static_cast<uint8_t>(20 * (i + 1)),
                                                         static_cast<uint8_t>(i), 7, 255}));
    }
}

TEST_F(FourStreams, IndexedDrawsRefuseIndicesBeyondTheBuffer) {
    Streams streams(vam());
    I_IndexBuffer* ib = vam().CreateIndexBuffer("indices", HALUSAGE_STATIC, INDEX_16);
    const uint16_t indices[3] = {0, 1, 2};
    ib->Create(indices, sizeof indices, INDEX_16);
    vam().SetVertexDeclaration(decl);
    vam().SetStreamSource(0, streams.make(kCover, sizeof kCover), 0, 8, VBF_NONE);
    vam().SetStreamSource(1, colours(streams, 5, 6, 7), 0, 4, VBF_NONE);
    clearScreen();
    // Three indices from index 0, which uses the index buffer exactly up to its end. The draw
    // leaves the buffer bound, and the deletion at the end relies on that.
    vam().DrawIndexed(ib, 3, 0, 0, 3, 0);
    expectNear(pixelRGBA(3, 3), {5, 6, 7, 255});
    EXPECT_EQ(d3d().boundIndexBuffer(), ib->getBuffer());
    // Start 1 plus 3 indices is 4, one more than the buffer holds.
    EXPECT_THROW(vam().DrawIndexed(ib, 3, 1, 0, 3, 0), const char*);
    // In 32 bits 0xFFFFFFFF + 2 wraps to 1, which would look like a range inside the buffer. The
    // check has to hold without that wrap.
    EXPECT_THROW(vam().DrawIndexed(ib, 0xFFFFFFFFu, 2, 0, 3, 0), const char*);
    vam().DeleteIndexBuffer(ib);  // bound: the binding goes first
    EXPECT_EQ(d3d().boundIndexBuffer(), nullptr);
}

// The manager keeps pointers to the streams' buffers and to the current declaration. Deleting
// either one must also drop it from that state, or the next set or draw would use a freed object.
TEST_F(FourStreams, DeletingABoundBufferOrTheCurrentDeclarationClearsTheCache) {
    I_VertexBuffer* vb = vam().CreateVertexBuffer("bound", HALUSAGE_STATIC, VBF_NONE);
    vb->Create(kCover, sizeof kCover);
    vam().SetStreamSource(2, vb, 0, 8, VBF_NONE);
    vam().DeleteVertexBuffer(vb);
    EXPECT_EQ(vam().stream(2).buffer, nullptr);

    const HALVERTEXELEMENT elements[] = {el(0, 0, HALDECLTYPE_FLOAT2, HALDECLUSAGE_POSITION, 0), kDeclEnd};
    halVertexDeclaration* own = vam().CreateVertexDeclaration(elements, nullptr, nullptr);
    // The ID is copied now because the deletion frees the object and sets own to null.
    int id = own->ID;
    vam().SetVertexDeclaration(own);
    EXPECT_EQ(vam().currentDeclaration().ID, id);
    vam().DeleteVertexDeclaration(&own);
    EXPECT_NE(vam().currentDeclaration().ID, id);
    // With its declaration deleted, currentDeclaration() can still be called and yields one
    // without an input layout.
    EXPECT_EQ(vam().currentDeclaration().inputLayout, nullptr);
}

// ---- declarations --------------------------------------------------------------------------------------------

TEST_F(VertexArrayTest, TexCoordsAtOnePlaceBecomeOneElementAndAnAlias) {
    // The two texture coordinates share stream, offset and type and differ only in usage index, 0
    // and 3. Only the first becomes an element; the second is kept as an alias that maps index 3
    // to index 0.
    const HALVERTEXELEMENT elements[] = {
        el(0, 0, HALDECLTYPE_FLOAT3, HALDECLUSAGE_POSITION, 0),
        el(0, 12, HALDECLTYPE_FLOAT2, HALDECLUSAGE_TEXCOORD, 0),
        el(0, 12, HALDECLTYPE_FLOAT2, HALDECLUSAGE_TEXCOORD, 3),
        kDeclEnd,
    };
    // Compared as a difference, so the test doesn't depend on declarations that are alive already.
    int before = liveDeclarationCount();
    halVertexDeclaration* decl = vam().CreateVertexDeclaration(elements, nullptr, nullptr);
    EXPECT_EQ(decl->elements.count, 3u);  // the end element included
    ASSERT_EQ(decl->aliases.count, 1u);
    EXPECT_EQ(decl->aliases[0].first, 0u);
    EXPECT_EQ(decl->aliases[0].later, 3u);
    // The name is built from the elements as given, one group for each: O is followed by the
    // offset and UI by the usage index. The merged coordinate therefore still appears as the last
    // group, ending in UI3.
    EXPECT_STREQ(decl->name.c_str(), "S0O0T2M0U0UI0S0O12T1M0U5UI0S0O12T1M0U5UI3");
    EXPECT_EQ(decl->refCount, 1);
    EXPECT_EQ(liveDeclarationCount(), before + 1);
    vam().DeleteVertexDeclaration(&decl);
    EXPECT_EQ(liveDeclarationCount(), before);
}

TEST_F(VertexArrayTest, BadDeclarationsAreRefused) {
    // A null element list is the one refusal here that returns null; the others throw a const
    // char*.
    EXPECT_EQ(vam().CreateVertexDeclaration(nullptr, nullptr, nullptr), nullptr);
    const HALVERTEXELEMENT noFormat[] = {el(0, 0, HALDECLTYPE_UDEC3, HALDECLUSAGE_POSITION, 0), kDeclEnd};
    EXPECT_THROW(vam().CreateVertexDeclaration(noFormat, nullptr, nullptr), const char*);
    // Streams run from 0 to 3, so 4 is the first number out of range, both for an element and for
    // SetStreamSource below.
    const HALVERTEXELEMENT farStream[] = {el(4, 0, HALDECLTYPE_FLOAT2, HALDECLUSAGE_POSITION, 0), kDeclEnd};
    EXPECT_THROW(vam().CreateVertexDeclaration(farStream, nullptr, nullptr), const char*);
    // One element more than the limit and no kDeclEnd. The search for the end has to stop at the
    // limit, or it would read past the vector.
    std::vector<HALVERTEXELEMENT> endless(kMaxDeclElements + 1, el(0, 0, HALDECLTYPE_FLOAT2, 0, 0));
    EXPECT_THROW(vam().CreateVertexDeclaration(endless.data(), nullptr, nullptr), const char*);
    EXPECT_THROW(vam().SetVertexDeclaration(nullptr), const char*);
    EXPECT_THROW(vam().SetStreamSource(4, nullptr, 0, 0, VBF_NONE), const char*);
    // From here on the hook reports no vertex shader, and a declaration that is otherwise valid is
    // refused. This stays last because it would make the creations above fail for the wrong
    // reason.
    g_drawProgramHooks.currentVertexShader = [] { return false; };
    const HALVERTEXELEMENT fine[] = {el(0, 0, HALDECLTYPE_FLOAT2, HALDECLUSAGE_POSITION, 0), kDeclEnd};
    EXPECT_THROW(vam().CreateVertexDeclaration(fine, nullptr, nullptr), const char*);
}

// For stream 0 a declaration passed in the call wins over the buffer's own format; with VBF_NONE
// in the call the buffer's format decides. A buffer of VBF_INSTANCED selects nothing and leaves
// the current declaration, written as -1 in the table.
TEST_F(VertexArrayTest, StreamZeroSelectsTheStandardDeclarationOfTheBuffer) {
    struct Case {
        VertexBufferFormat bufferFormat;
        VertexShaderDecl decl;
        int selected;
    };
    const Case cases[] = {
        {VBF_POS3_NORMAL_UV, VBF_NONE, VBF_POS3_NORMAL_UV},
        {VBF_POS3_COLOR, VBF_POS4_UV, VBF_POS4_UV},
        {VBF_INSTANCED, VBF_NONE, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.bufferFormat));
        vam().SetPrimitiveType(kPrimitiveReset);
        // A known starting point that none of the cases selects, so a kept declaration can be told
        // from a chosen one.
        g_VDManager.SetDecl(VBF_POS4);
        I_VertexBuffer* vb = vam().CreateVertexBuffer("standard", HALUSAGE_STATIC, c.bufferFormat);
        vam().SetStreamSource(0, vb, 0, 16, c.decl);
        int want = c.selected < 0 ? VBF_POS4 : c.selected;
        EXPECT_EQ(VertexDeclarationManager::currentFormat(), want);
        EXPECT_EQ(vam().currentDeclaration().ID, g_VDManager.declaration(want)->ID);
        vam().DeleteVertexBuffer(vb);
    }
    g_VDManager.SetDecl(VBF_POS3_COLOR);
    // The colour's group has O12: it follows three floats of position, and its four bytes make a
    // vertex of 16.
    EXPECT_STREQ(g_VDManager.declaration(VBF_POS3_COLOR)->name.c_str(), "S0O0T2M0U0UI0S0O12T4M0U10UI0");
    // Indexed by the format's number, so a format added or moved in the enumeration needs its
    // stride changed at the same place here.
    const int strides[kStandardVertexFormats] = {16, 24, 16, 24, 32, 32, 64, 64, 32, 64};
    for (int f = 0; f < kStandardVertexFormats; ++f) {
        EXPECT_EQ(VertexDeclarationManager::GetStride(f), strides[f]);
        g_VDManager.SetDecl(static_cast<VertexShaderDecl>(f));  // every standard declaration builds
        ASSERT_NE(g_VDManager.declaration(f), nullptr);
        EXPECT_NE(g_VDManager.declaration(f)->inputLayout, nullptr);
    }
}

TEST_F(VertexArrayTest, TheDeviceReleaseFreesTheStandardDeclarationsAndAStartBuildsThemAgain) {
    // Standard declarations are built when first selected, so one is selected here to give the
    // release something to free.
    g_VDManager.SetDecl(VBF_POS3_COLOR_UV);
    ASSERT_NE(g_VDManager.declaration(VBF_POS3_COLOR_UV), nullptr);
    dornel::test::LogCapture log(1);
    d3d11context.destroy(true);
    EXPECT_EQ(VAMan, nullptr);
    EXPECT_EQ(g_VDManager.declaration(VBF_POS3_COLOR_UV), nullptr);
    // The remembered format has to go with the declarations. If it stayed, selecting the same
    // format after the restart could pass for no change and build nothing.
    EXPECT_EQ(VertexDeclarationManager::currentFormat(), VBF_NONE);
    EXPECT_EQ(liveDeclarationCount(), 0);
    EXPECT_FALSE(log.contains("Leak!!!"));
    open();  // a second start in the same process
    g_VDManager.SetDecl(VBF_POS3_COLOR_UV);
    EXPECT_NE(g_VDManager.declaration(VBF_POS3_COLOR_UV), nullptr);
}

// The manager's destructor reports what is still registered but doesn't free it: the test reads
// decl->ID afterwards and deletes the three objects itself.
TEST_F(VertexArrayTest, TheManagersEndNamesWhatWasNotDeleted) {
    I_VertexBuffer* vb = vam().CreateVertexBuffer("forgotten", HALUSAGE_STATIC, VBF_POS4);
    I_IndexBuffer* ib = vam().CreateIndexBuffer("lost", HALUSAGE_STATIC, INDEX_16);
    const HALVERTEXELEMENT elements[] = {el(0, 0, HALDECLTYPE_FLOAT2, HALDECLUSAGE_POSITION, 0), kDeclEnd};
    halVertexDeclaration* decl = vam().CreateVertexDeclaration(elements, nullptr, nullptr);
    {
        dornel::test::LogCapture log(1);
        delete VAMan;
        // The global is cleared by hand because a plain delete leaves it pointing at the freed
        // manager.
        VAMan = nullptr;
        EXPECT_TRUE(log.contains("Leak!!!: vertexBuffer 'forgotten' is not deleted"));
        EXPECT_TRUE(log.contains("Leak!!!: indexBuffer 'lost' is not deleted"));
        EXPECT_TRUE(log.contains("Leak!!!: vertex declaration ID = '" + std::to_string(decl->ID) + "' is not deleted"));
    }
    // The counts are zero although the three objects still exist: the manager's end has cleared
    // its lists, so the deletes below no longer go through it.
    EXPECT_EQ(liveVertexBufferCount() + liveIndexBufferCount() + liveDeclarationCount(), 0);
    delete vb;
    delete ib;
    delete decl;
}

}  // namespace
}  // namespace corelib::testing

namespace corelib::testing {
namespace {

TEST_F(FourStreams, EveryPresentedFrameDropsTheStreamsAndThePrimitiveType) {
    Streams streams(vam());
    I_VertexBuffer* positions = streams.make(kCover, sizeof kCover);
    vam().SetStreamSource(0, positions, 0, 8, VBF_NONE);
    // The same buffer sits on the first and the last stream, so the loop below would catch a reset
    // that stops short of stream 3.
    vam().SetStreamSource(3, positions, 0, 8, VBF_NONE);
    EXPECT_EQ(d3d11context.SwapBuffers(), D3D11context::kPresentedFrame);
    for (int i = 0; i < kVertexStreams; ++i) {
        EXPECT_EQ(vam().stream(i).buffer, nullptr) << i;
    }
    EXPECT_EQ(d3d().primitiveType(), kPrimitiveReset);
    useShaders();
    clearScreen();
    vam().SetVertexDeclaration(decl);
    vam().SetStreamSource(0, positions, 0, 8, VBF_NONE);
    vam().SetStreamSource(1, colours(streams, 9, 9, 9), 0, 4, VBF_NONE);
    vam().Draw(3, 0);  // no primitive type: nothing is drawn
    expectNear(pixelRGBA(3, 3), {0, 0, 0, 0});
    // Only the primitive type is added. The declaration and streams set while there was none are
    // still in place, so the second draw paints.
    vam().SetPrimitiveType(HALPT_TRIANGLELIST);
    vam().Draw(3, 0);
    expectNear(pixelRGBA(3, 3), {9, 9, 9, 255});
}

}  // namespace
}  // namespace corelib::testing

namespace corelib::testing {
namespace {

TEST_F(VertexArrayTest, InstancedDrawsStepThePerInstanceStream) {
    useShaders(InputKind::Float);
    Streams streams(vam());
    // el() has no parameters for stepping, so the two fields are set on the copy. A step rate of 1
    // moves to the next colour after each instance.
    HALVERTEXELEMENT perInstance = el(1, 0, HALDECLTYPE_UBYTE4N, HALDECLUSAGE_TEXCOORD, 0);
    perInstance.classification = HAL_INPUT_PER_INSTANCE_DATA;
    perInstance.instanceStepRate = 1;
    const HALVERTEXELEMENT elements[] = {el(0, 0, HALDECLTYPE_FLOAT2, HALDECLUSAGE_POSITION, 0), perInstance, kDeclEnd};
    halVertexDeclaration* decl = vam().CreateVertexDeclaration(elements, nullptr, nullptr);
    // Two triangles that form the left half of the target. The draws below use three indices and
    // so only the first triangle.
    const float halves[12] = {-1, -1, 0, -1, -1, 1, 0, -1, 0, 1, -1, 1};
    const uint8_t colours[8] = {10, 20, 30, 255, 110, 120, 130, 255};
    const uint16_t indices[6] = {0, 1, 2, 3, 4, 5};
    I_IndexBuffer* ib = vam().CreateIndexBuffer("instanced", HALUSAGE_STATIC, INDEX_16);
    ib->Create(indices, sizeof indices, INDEX_16);
    vam().SetVertexDeclaration(decl);
    vam().SetPrimitiveType(HALPT_TRIANGLELIST);
    vam().SetStreamSource(0, streams.make(halves, sizeof halves), 0, 8, VBF_NONE);
    vam().SetStreamSource(1, streams.make(colours, sizeof colours), 0, 4, VBF_NONE);
    clearScreen();
    // Both instances cover the same pixels and the later one wins, so 110, 120, 130 shows that the
    // second instance read the second colour. The single-instance draw after it has to show the
    // first.
    vam().DrawIndexedInstanced(ib, 3, 2, 0, 0, 3, 0);  // the same triangle twice: the second colour stays
    expectNear(pixelRGBA(2, 10), {110, 120, 130, 255});
    clearScreen();
    vam().DrawIndexedInstanced(ib, 3, 1, 0, 0, 3, 0);
    expectNear(pixelRGBA(2, 10), {10, 20, 30, 255});
    // Start 1 plus 6 indices is 7, one more than the buffer holds; the instance count plays no
    // part in that sum.
    EXPECT_THROW(vam().DrawIndexedInstanced(ib, 6, 2, 1, 0, 3, 0), const char*);
    EXPECT_THROW(vam().DrawInstanced(), const char*);
    vam().DeleteIndexBuffer(ib);
    vam().DeleteVertexDeclaration(&decl);
}

}  // namespace
}  // namespace corelib::testing
