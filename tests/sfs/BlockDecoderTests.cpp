// Stored block forms decoded on their own: the LZSS ring, the bounds of every decoder.

#include "sfs/BlockDecoder.h"

#include <gtest/gtest.h>
#include <lz4.h>

#include <string>
#include <vector>

namespace {

using sfslib::BlockDecoder;

TEST(BlockDecoder, LzssRingStartsZeroForEveryBlock) {
    std::vector<uint8_t> out(BlockDecoder::kBlockSize);
    // A block of 4096 literal 'z' fills the whole ring.
    std::string literals;
    for (int i = 0; i < 4096 / 8; ++i) {
        literals += char(0xFF) + std::string(8, 'z');
    }
    ASSERT_EQ(BlockDecoder::unpackLzss(reinterpret_cast<const uint8_t*>(literals.data()), uint32_t(literals.size()),
                                       out.data(), uint32_t(out.size())),
              4096);
    // The next block starts with a pair: ring position 0, 18 bytes. A fresh ring gives zeros there.
    const uint8_t pair[] = {0x00, 0x00, 0x0F};
    ASSERT_EQ(BlockDecoder::unpackLzss(pair, 3, out.data(), uint32_t(out.size())), 18);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), 18), std::string(18, '\0'));
}

TEST(BlockDecoder, LzssPairsCopyEarlierOutput) {
    // "abc" then a pair back to ring position 4078 (the first byte written), 6 bytes: "abcabc".
    const uint8_t payload[] = {0x07, 'a', 'b', 'c', 0xEE, 0xF3};
    std::vector<uint8_t> out(64);
    ASSERT_EQ(BlockDecoder::unpackLzss(payload, sizeof payload, out.data(), uint32_t(out.size())), 9);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), 9), "abcabcabc");
}

TEST(BlockDecoder, EveryDecoderStopsAtTheBlockSize) {
    std::vector<uint8_t> out(BlockDecoder::kBlockSize);
    // LZSS: 2000 pairs of 18 bytes would make 36000.
    std::string lzss = "\x01";
    for (int group = 0; group < 250; ++group) {
        lzss += '\0';  // eight pairs follow
        for (int pair = 0; pair < 8; ++pair) {
            lzss += std::string("\x00\x0F", 2);
        }
    }
    EXPECT_EQ(BlockDecoder::decode(reinterpret_cast<const uint8_t*>(lzss.data()), uint32_t(lzss.size()), out.data()),
              -1);
    // LZ4: a block of 40000 bytes does not fit.
    std::string big(40000, 'q');
    std::string packed(size_t(LZ4_compressBound(40000)), '\0');
    int n = LZ4_compress_default(big.data(), packed.data(), 40000, int(packed.size()));
    std::string lz4 = "\x03" + packed.substr(0, size_t(n));
    EXPECT_EQ(BlockDecoder::decode(reinterpret_cast<const uint8_t*>(lz4.data()), uint32_t(lz4.size()), out.data()), -1);
    // Deflate: a stored stream of 40000 bytes (two stored blocks) does not fit either.
    std::string deflate = std::string("\x02\x08\x00", 3);
    for (int part = 0; part < 2; ++part) {
        deflate += char(part == 1 ? 1 : 0);
        deflate += std::string("\x20\x4E\xDF\xB1", 4);  // 20000 and its complement
        deflate += std::string(20000, 'd');
    }
    EXPECT_EQ(
        BlockDecoder::decode(reinterpret_cast<const uint8_t*>(deflate.data()), uint32_t(deflate.size()), out.data()),
        -1);
}

}  // namespace
