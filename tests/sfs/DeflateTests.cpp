// Our deflate against zlib in both directions, the container calls, and damaged streams.

#include "sfs/Compression.h"
#include "sfs/Deflater.h"
#include "sfs/Inflater.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using sfslib::Deflater;
using sfslib::Inflater;

using Bytes = std::vector<uint8_t>;

// The fixed seed makes the bytes the same on every run, so a failing sample can be reproduced.
// Each draw gives one byte, its low eight bits.
Bytes noise(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes out(size);
    for (auto& b : out)
        b = uint8_t(random());
    return out;
}

/// Text-like bytes: words of a small vocabulary with numbers, long repeats and a few noisy stretches.
Bytes textLike(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    static const char* words[] = {"flight ", "level ", "three ", "zero ", "wind ", "calm ", "\r\n", "runway ", "27L "};
    Bytes out;
    while (out.size() < size) {
        // Of twelve picks, 0 to 8 add a word, 9 adds a digit, 10 repeats an earlier stretch and 11
        // adds a raw byte. Pick 10 also falls through to the raw byte while there are 1000 bytes
        // or fewer.
        int pick = random() % 12;
        if (pick < 9) {
            out.insert(out.end(), words[pick], words[pick] + std::strlen(words[pick]));
        } else if (pick == 9) {
            out.push_back(uint8_t('0' + random() % 10));
        } else if (pick == 10 && out.size() > 1000) {
            // The size check above keeps the subtraction from wrapping. With 1001 bytes, from is
            // at most 700 and n at most 302, so the copy can run up to index 1001, just past the
            // old end. That byte has been appended by then, because the copy goes one byte at a
            // time.
            size_t from = random() % (out.size() - 300), n = 3 + random() % 300;
            for (size_t i = 0; i < n; ++i)
                out.push_back(out[from + i]);
        } else {
            out.push_back(uint8_t(random()));
        }
    }
    // The last word or repeat may overshoot, so the surplus is cut to give exactly the size asked
    // for.
    out.resize(size);
    return out;
}

struct Sample {
    const char* name;
    Bytes bytes;
};

// Each sample leans on another side of the coder: inputs too short for a match, long runs, bytes
// that do not pack, and a change of character halfway through.
std::vector<Sample> samples() {
    Bytes runs;
    for (int i = 0; i < 200000; ++i)
        runs.push_back(uint8_t((i / 1000) % 3));
    Bytes mixed = textLike(150000, 5);
    Bytes tail = noise(90000, 6);
    mixed.insert(mixed.end(), tail.begin(), tail.end());
    return {
        {"empty", {}},
        {"one byte", {42}},
        {"three bytes", {1, 2, 3}},
        {"zeros", Bytes(1 << 20, 0)},
        {"noise", noise(100000, 1)},
        {"text", textLike(400000, 2)},
        {"runs", runs},
        {"text then noise", mixed},
        {"period 258",
         [] {
             Bytes b;
             // The factor 7 applies after the modulo, and the product is cut to a byte. Positions
             // 256 and 257 give 0 and 7 again, as positions 0 and 1 did, so the pattern repeats
             // after 258 bytes and not after 256. 258 is also the longest match deflate can
             // express.
             for (int i = 0; i < 70000; ++i)
                 b.push_back(uint8_t(i % 258 * 7));
             return b;
         }()},
    };
}

// Decodes a raw deflate stream with zlib as the reference. The code of inflate goes out through
// result, where Z_STREAM_END means that the final block was reached; the bytes returned are those
// produced up to the stop.
Bytes zlibInflate(const Bytes& stream, size_t expected, int& result) {
    // The 64 spare bytes let a stream that unpacks to more than expected show up as a longer
    // result instead of being cut to the right length.
    Bytes out(expected + 64);
    z_stream z{};
    // Negative window bits select raw deflate, without the zlib header and checksum, over a window
    // of 2^15 = 32768 bytes.
    inflateInit2(&z, -15);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = uInt(stream.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    result = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

Bytes zlibDeflate(const Bytes& in, int level) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream, since the bound depends on its settings. With
    // that much room a single Z_FINISH call completes the stream, which the check below relies on.
    Bytes out(deflateBound(&z, uLong(in.size())) + 16);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

TEST(Deflate, ZlibReadsWhatWeWrite) {
    for (const Sample& sample : samples()) {
        SCOPED_TRACE(sample.name);
        // Room for data that does not pack: 8 bytes more per full 1000 and 64 on top. 100000 bytes
        // of noise get 100864, and the empty sample still gets 64.
        Bytes stream(sample.bytes.size() + sample.bytes.size() / 1000 * 8 + 64);
        int n = Deflater::deflate(sample.bytes.data(), sample.bytes.size(), stream.data(), stream.size());
        // Even the empty sample must give output, because a deflate stream needs at least one
        // final block.
        ASSERT_GT(n, 0);
        stream.resize(size_t(n));
        int result = 0;
        EXPECT_EQ(zlibInflate(stream, sample.bytes.size(), result), sample.bytes);
        EXPECT_EQ(result, Z_STREAM_END);
        // Within a few percent of zlib's best, and never much larger than the input.
        Bytes best = zlibDeflate(sample.bytes, 9);
        // The multiplication comes first, so integer division costs little: a best size of 1000
        // allows 1046. For tiny streams the 16 is what counts, since 3 percent of 3 bytes rounds
        // down to nothing.
        EXPECT_LE(stream.size(), best.size() * 103 / 100 + 16);
    }
}

TEST(Deflate, WeReadWhatZlibWritesAtEveryLevel) {
    for (const Sample& sample : samples()) {
        for (int level = 0; level <= 9; ++level) {
            SCOPED_TRACE(std::string(sample.name) + ", level " + std::to_string(level));
            Bytes stream = zlibDeflate(sample.bytes, level);
            Bytes out(sample.bytes.size());
            // The output has exactly the sample's size, so this also shows that the decoder needs
            // no spare room. For the empty sample the right answer is 0, not an error.
            int n = Inflater::inflate(stream.data(), stream.size(), out.data(), out.size());
            ASSERT_EQ(n, int(sample.bytes.size()));
            EXPECT_EQ(out, sample.bytes);
            // One byte too little room must be reported as damage. The empty sample is left out
            // because its size minus one would wrap to a huge capacity.
            if (!sample.bytes.empty()) {
                EXPECT_EQ(Inflater::inflate(stream.data(), stream.size(), out.data(), out.size() - 1),
                          Inflater::kDamaged);
            }
        }
    }
}

TEST(Deflate, OutputThatDoesNotFitIsRefused) {
    Bytes text = textLike(50000, 3);
    Bytes stream(text.size());
    int n = Deflater::deflate(text.data(), text.size(), stream.data(), stream.size());
    ASSERT_GT(n, 0);
    // The last capacity, one byte short of what the stream needs, is the tightest case, where a
    // missing check on the final bytes would show.
    for (int capacity : {0, 1, n / 2, n - 1}) {
        // The vector keeps at least one byte so that capacity 0 is tried with a real pointer.
        Bytes small(size_t(std::max(capacity, 1)));
        EXPECT_EQ(Deflater::deflate(text.data(), text.size(), small.data(), size_t(capacity)), Deflater::kNoRoom)
            << capacity;
    }
}

TEST(Deflate, CutOrFlippedStreamsAgreeWithZlib) {
    Bytes text = textLike(60000, 4);
    // Two compressed text streams, one of noise and one at level 0, which zlib writes as stored
    // blocks, so that cuts and flips land in different block forms.
    std::vector<Bytes> streams = {zlibDeflate(text, 1), zlibDeflate(text, 6), zlibDeflate(noise(3000, 2), 9),
                                  zlibDeflate(text, 0)};
    std::mt19937 random(17);
    for (const Bytes& good : streams) {
        // The step gives at most 97 cuts per stream: 3000 bytes are cut every 31. A cut always
        // drops at least the last byte, so no prefix is a complete stream, and cut 0 tries empty
        // input.
        for (size_t cut = 0; cut < good.size(); cut += 1 + good.size() / 97) {
            Bytes part(good.begin(), good.begin() + cut);
            Bytes out(text.size());
            EXPECT_EQ(Inflater::inflate(part.data(), part.size(), out.data(), out.size()), Inflater::kDamaged) << cut;
        }
        for (int round = 0; round < 400; ++round) {
            Bytes bad = good;
            // One flipped bit need not make the stream invalid. Raw deflate has no checksum, so a
            // changed literal may decode to other bytes, and zlib decides below what the right
            // outcome is.
            bad[random() % bad.size()] ^= uint8_t(1 << (random() % 8));
            Bytes out(text.size());
            int n = Inflater::inflate(bad.data(), bad.size(), out.data(), out.size());
            int result = 0;
            Bytes expected = zlibInflate(bad, text.size(), result);
            // zlibInflate has 64 bytes more room than our decoder gets here. A damaged stream that
            // unpacks to 60010 bytes is complete for zlib but does not fit in 60000, so it counts
            // as refused.
            bool zlibAccepts = result == Z_STREAM_END && expected.size() <= text.size();
            ASSERT_EQ(n >= 0, zlibAccepts) << "round " << round;
            if (n >= 0) {
                out.resize(size_t(n));
                ASSERT_EQ(out, expected);
            }
        }
    }
}

TEST(Deflate, DamagedStreams) {
    // Deflate reads bits from the low end. 0x07 is the final bit and type 3. A stored length of 5
    // needs the complement FA FF. In 03 02 00 a fixed block opens with a match of length 3 at
    // distance 1, before any byte has been written.
    struct Case {
        const char* name;
        Bytes stream;
    } cases[] = {
        {"block type 3", {0x07}},
        {"stored length and complement disagree", {0x01, 0x05, 0x00, 0xFB, 0xFE, 'a', 'b', 'c', 'd', 'e'}},
        {"stored block longer than the input", {0x01, 0x05, 0x00, 0xFA, 0xFF, 'a', 'b'}},
        {"no final block", {0x00, 0x00, 0x00, 0xFF, 0xFF}},
        {"distance before the start", {0x03, 0x02, 0x00}},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        Bytes out(1000);
        EXPECT_EQ(Inflater::inflate(c.stream.data(), c.stream.size(), out.data(), out.size()), Inflater::kDamaged)
            << c.name;
        int result = 0;
        // zlib must refuse the same bytes, which confirms that the cases themselves are damaged.
        // Only the result code matters here.
        zlibInflate(c.stream, 1000, result);
        EXPECT_NE(result, Z_STREAM_END) << c.name;
    }
}

TEST(Compression, CodeAndDecodeInPlace) {
    Bytes zeros(1000, 0);
    // SFS_Code packs over its own input and returns the packed length. The container starts with a
    // method word, low byte first, and 8 means deflate.
    int n = SFS_Code(zeros.data(), 1000);
    EXPECT_LT(n, 100);
    EXPECT_EQ(zeros[0] | zeros[1] << 8, 8);
    EXPECT_EQ(SFS_Decode(zeros.data(), 1000, n), 1000);
    EXPECT_EQ(zeros, Bytes(1000, 0));

    Bytes random = noise(16, 9), copy = random;
    // Sixteen bytes of noise do not shrink, so the length comes back unchanged and the buffer is
    // as it was. A returned length equal to the input therefore means that nothing was packed.
    EXPECT_EQ(SFS_Code(random.data(), 16), 16);
    EXPECT_EQ(random, copy);
    EXPECT_EQ(SFS_Code(nullptr, 16), 16);
    EXPECT_EQ(SFS_Decode(nullptr, 16, 16), 0);
}

TEST(Compression, DecodeUnpacksAnyLengthThatFits) {
    Bytes text = textLike(200000, 8);  // far beyond one 32768-byte window
    Bytes buffer = text;
    int n = SFS_Code(buffer.data(), int(buffer.size()));
    ASSERT_LT(n, int(text.size()) / 2);
    Bytes packed(buffer.begin(), buffer.begin() + n);

    // One byte less than the text needs. The filler and the copy taken before the call show that a
    // failed decode leaves the whole buffer as it was, packed bytes included.
    Bytes tooSmall(text.size() - 1, 0xAB);
    std::copy(packed.begin(), packed.end(), tooSmall.begin());
    Bytes before = tooSmall;
    EXPECT_EQ(SFS_Decode(tooSmall.data(), int(tooSmall.size()), n), -2);
    EXPECT_EQ(tooSmall, before);

    Bytes roomy(text.size() + 500, 0xCD);
    std::copy(packed.begin(), packed.end(), roomy.begin());
    EXPECT_EQ(SFS_Decode(roomy.data(), int(roomy.size()), n), int(text.size()));
    EXPECT_TRUE(std::equal(text.begin(), text.end(), roomy.begin()));
    EXPECT_EQ(roomy.back(), 0xCD);  // only the unpacked bytes are copied back

    Bytes cut(text.size(), 0);
    std::copy(packed.begin(), packed.end(), cut.begin());
    EXPECT_EQ(SFS_Decode(cut.data(), int(cut.size()), n - 5), -2);  // the input runs out
}

TEST(Compression, ContainerForms) {
    // Method word 0 marks bare bytes. They move to the front of the buffer, over the word, and the
    // return value is their count without it: 5 - 2 = 3.
    Bytes stored = {0, 0, 'a', 'b', 'c'};
    EXPECT_EQ(SFS_Decode(stored.data(), 5, 5), 3);
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 3), (Bytes{'a', 'b', 'c'}));
    Bytes method9 = {9, 0, 1, 2};
    EXPECT_EQ(SFS_Decode(method9.data(), 4, 4), -2);
    // Method 8 followed by a stored block whose length and complement disagree: the inflater's
    // error comes out as -2, like the unknown method 9 above.
    Bytes badStored = {8, 0, 0x01, 0x05, 0x00, 0xFB, 0xFE, 'a', 'b', 'c', 'd', 'e'};
    EXPECT_EQ(SFS_Decode(badStored.data(), int(badStored.size()), int(badStored.size())), -2);
    // A single block that does not pack goes out bare, with method word 0.
    Bytes incompressible = noise(500, 4);
    Bytes container(600);
    int n = Deflater::pack(incompressible.data(), incompressible.size(), container.data(), container.size());
    // 500 bytes of noise plus the two bytes of the method word.
    ASSERT_EQ(n, 502);
    EXPECT_EQ(container[0] | container[1] << 8, 0);
    // Inputs beyond the window that do not pack stay unpacked rather than failing.
    Bytes big = noise(200000, 5), bigCopy = big;
    EXPECT_EQ(SFS_Code(big.data(), int(big.size())), int(big.size()));
    EXPECT_EQ(big, bigCopy);
}

}  // namespace
