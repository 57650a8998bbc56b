// The shader-parameter registry: ids, lookups, the three levels and their precedence, the arena, providers.
#include "render/ShaderParamRegistry.h"

#include "file/FatalError.h"
#include "sfs/Fingerprint.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

using corelib::ShaderParamRegistry;
using R = corelib::ShaderParamRegistry;

namespace {

class RegistryTest : public ::testing::Test {
protected:
    // The registry is static and shared by all tests of the process. It is emptied on both sides
    // so that ids start from 0 and no value points at a finished test's locals.
    void SetUp() override { R::Destroy(); }
    void TearDown() override { R::Destroy(); }
};

float g_providedValue[4] = {1, 2, 3, 4};
int g_providerCalls = 0;
// The counter tells whether UpdateAutoParams really called the provider, which a look at the
// stored value alone would not show.
const void* provideFloat4() {
    ++g_providerCalls;
    return g_providedValue;
}
const void* provideNull() {
    return nullptr;
}

TEST_F(RegistryTest, IdsAreDenseAndOneNameMayHaveOneIdPerType) {
    int sampler = R::Register("tex", SPT_SAMPLER, nullptr, 1);
    int view = R::Register("tex", SPT_RESOURCEVIEW, nullptr, 1);
    // A count of 0 is accepted and registered as one element, as the check of the description
    // shows.
    int other = R::Register("other", SPT_FLOAT, nullptr, 0);
    EXPECT_EQ(0, sampler);
    EXPECT_EQ(1, view);
    EXPECT_EQ(2, other);
    EXPECT_EQ(1u, R::GetDesc(other).count);
    // The count of types serves as "whatever type": of the two parameters called "tex" the one
    // registered first is found.
    EXPECT_EQ(sampler, R::FindByName("tex", N_HAL_SHADER_PARAMETER_TYPES));
    EXPECT_EQ(view, R::FindByName("tex", SPT_RESOURCEVIEW));
    // Giving a type makes it part of the key: the name exists twice, but not as a float, so the
    // answer is -1.
    EXPECT_EQ(-1, R::FindByName("tex", SPT_FLOAT));
    EXPECT_EQ(-1, R::FindByName("TEX", SPT_SAMPLER));
    EXPECT_EQ(view, R::FindByNameNoCase("TeX", SPT_RESOURCEVIEW));
    EXPECT_STREQ("tex", R::GetName(R::GetDesc(view)));
    EXPECT_STREQ("other", R::GetName(R::GetDesc(other).nameOffset));
    // Only the low 31 bits of the fingerprint are kept, which is what lets two different names
    // collide in the next test.
    EXPECT_EQ(corelib::Finger_StrInt("other") & 0x7FFFFFFFu, R::GetDesc(other).hash);

    std::string line = dornel::test::fatalLine([] { R::Register("tex", SPT_SAMPLER, nullptr, 1); });
    EXPECT_NE(std::string::npos, line.find("Similar parameter names: 'tex'")) << line;
}

// The two names hash to 0x80616263 and 0x00616263, and without the top bit both are 0x616263. The
// literal is written in two pieces because a, b and c are hex digits and would otherwise be read
// as part of the escape.
TEST_F(RegistryTest, NamesOfOneThirtyOneBitHashAreOneParameter) {
    // Up to four bytes hash to their big-endian value: "\x80" + "abc" and "abc" differ only in bit 31.
    R::Register("\x80" "abc", SPT_FLOAT, nullptr, 1);
    // Lookup goes by the hash alone: the text "abc" was never registered, yet it finds the
    // parameter of the other spelling.
    EXPECT_EQ(0, R::FindByName("abc", SPT_FLOAT));
    std::string line = dornel::test::fatalLine([] { R::Register("abc", SPT_FLOAT, nullptr, 1); });
    EXPECT_NE(std::string::npos, line.find("Similar parameter names: 'abc'"));
}

TEST_F(RegistryTest, TemporaryValuesAreCopiedAndTakePrecedence) {
    int id = R::Register("colours", SPT_FLOAT4, nullptr, 4);
    std::array<float, 16> caller{};
    for (int i = 0; i < 16; ++i) {
        caller[i] = float(i);
    }
    float global[16] = {};
    R::SetValue(R::kGlobalLevel, id, global, 0);
    R::SetValue(R::kTemporaryLevel, id, caller.data(), 0);
    // Four float4 elements of 16 bytes each. The global value set before it is stored as a pointer
    // and adds nothing to the arena.
    EXPECT_EQ(64u, R::ArenaFill());
    caller.fill(-1.0f);  // the caller may reuse its buffer at once

    // An odd starting number, to show that GetValue leaves the size untouched when no count was
    // recorded. Callers must initialise it themselves.
    unsigned bytes = 12345;
    const auto* value = static_cast<const float*>(R::GetValue(id, &bytes));
    EXPECT_EQ(12345u, bytes) << "no count recorded, so no size reported";
    ASSERT_NE(nullptr, value);
    EXPECT_NE(static_cast<const void*>(global), value);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(float(i), value[i]);
    }
    R::ClearLevel(R::kTemporaryLevel);
    EXPECT_EQ(0u, R::ArenaFill());
    // With the temporary value gone the global one shows through again, and it is the caller's own
    // address: that memory has to stay valid while the level is set.
    EXPECT_EQ(static_cast<const void*>(global), R::GetValue(id, &bytes));
}

TEST_F(RegistryTest, LevelsGiveTheFirstNonNullOfTwoOneZero) {
    // Each level gets its own number, 10 plus the level, so the value that comes back names the
    // level it came from. It is compared by content because the temporary level hands out a copy.
    int id = R::Register("v", SPT_FLOAT, nullptr, 1);
    float values[3] = {10, 11, 12};
    struct Case {
        bool set0, set1, set2;
        float expected;  // 0: none
    };
    const Case cases[] = {
        {false, false, false, 0},  {true, false, false, 10}, {false, true, false, 11}, {true, true, false, 11},
        {false, false, true, 12}, {true, false, true, 12},  {true, true, true, 12},
    };
    for (const Case& c : cases) {
        // Values outlast a single case, so without clearing all three levels a "none" or a lower
        // level could be answered by an earlier case's value.
        for (int level = 0; level < 3; ++level) {
            R::ClearLevel(level);
        }
        if (c.set0) R::SetValue(0, id, &values[0], 0);
        if (c.set1) R::SetValue(1, id, &values[1], 0);
        if (c.set2) R::SetValue(2, id, &values[2], 0);
        const auto* v = static_cast<const float*>(R::GetValue(id, nullptr));
        if (c.expected == 0) {
            EXPECT_EQ(nullptr, v);
        } else {
            ASSERT_NE(nullptr, v);
            EXPECT_EQ(c.expected, *v);
        }
    }
}

TEST_F(RegistryTest, RecordedCountsStayUntilTheLevelIsCleared) {
    int id = R::Register("m", SPT_FLOAT4X4, nullptr, 32);
    float a[64 * 3] = {}, b[64 * 32] = {};
    R::SetValue(R::kObjectLevel, id, a, 3);
    // A count of 0 means "not given" and does not erase the 3 recorded before. The new pointer is
    // answered together with the old count, 3 x 64 = 192 bytes.
    R::SetValue(R::kObjectLevel, id, b, 0);
    EXPECT_EQ(3u, R::GetLevelCount(R::kObjectLevel, id));
    unsigned bytes = 0;
    EXPECT_EQ(static_cast<const void*>(b), R::GetValue(id, &bytes));
    EXPECT_EQ(3u * 64u, bytes);
    R::ClearLevel(R::kObjectLevel);
    EXPECT_EQ(0u, R::GetLevelCount(R::kObjectLevel, id));
}

TEST_F(RegistryTest, CopiesNeverExceedTheVariableTheCountOrTheHeldValue) {
    int array = R::Register("arr", SPT_FLOAT4, nullptr, 8);
    float values[32];
    for (int i = 0; i < 32; ++i) {
        values[i] = float(i + 1);
    }
    struct Case {
        int level;
        unsigned count;
        uint32_t held;  // 0: SetValue, else SetHeldValue with these bytes
        uint32_t declared;
        uint32_t expected;
    };
    // The registered size is 8 x 16 = 128 bytes. The result is the smallest of the variable's
    // size, the recorded count times 16 and the bytes held: min(128, 128) = 128, min(128, 32) =
    // 32, min(128, 16) = 16, min(64, 128) = 64.
    const Case cases[] = {
        {0, 0, 0, 128, 128},  // provider-like value with the registered count
        {0, 2, 0, 128, 32},   // a recorded count of 2
        {1, 0, 16, 128, 16},  // a block value holds one element
        {2, 0, 0, 64, 64},    // the variable is smaller than the value
    };
    for (const Case& c : cases) {
        for (int level = 0; level < 3; ++level) {
            R::ClearLevel(level);
        }
        if (c.held) {
            R::SetHeldValue(c.level, array, values, c.held);
        } else {
            R::SetValue(c.level, array, values, c.count);
        }
        uint32_t copy = 0;
        EXPECT_NE(nullptr, R::GetValueForCopy(array, c.declared, &copy));
        EXPECT_EQ(c.expected, copy) << "level " << c.level;
        // The copy into a constant buffer's image writes those bytes of the value and nothing past them.
        uint8_t image[160];
        std::memset(image, 0xAB, sizeof image);
        EXPECT_EQ(c.expected, R::CopyValueTo(array, c.declared, image)) << "level " << c.level;
        EXPECT_EQ(0, std::memcmp(image, values, c.expected)) << "level " << c.level;
        EXPECT_EQ(0xAB, image[c.expected]) << "level " << c.level;
    }
}

TEST_F(RegistryTest, ADrawsLastValueDecidesTheBytesItHoldsWhateverCountCameFirst) {
    // An 8-element array in a 16-element variable: a count of 16 set first stays recorded for the draw,
    // but a later value of the registered count holds only its own 128 bytes, and the copy takes no more.
    int array = R::Register("arr", SPT_FLOAT4, nullptr, 8);
    // Room for 16 elements of 16 bytes, so a count of 16 reads inside the arrays. The second array
    // is negative throughout, which lets the comparison tell whose bytes were copied.
    float first[64], second[64];
    for (int i = 0; i < 64; ++i) {
        first[i] = float(i + 1);
        second[i] = float(-i - 1);
    }
    struct Case {
        unsigned firstCount, secondCount;
        uint32_t expected;
    };
    // For 16 then 0 the limits are 256 for the variable, 256 for the recorded count and 128 for
    // the value held, so 128 are copied. For 0 then 16 the held size is 256 as well. For 2 then 0
    // the old count limits the copy to 2 x 16 = 32.
    const Case cases[] = {
        {16, 0, 128},  // the recorded 16 stays; the value holds the registered 8
        {0, 16, 256},  // the second value holds 16 elements
        {2, 0, 32},    // the recorded 2 limits the registered 8
        {0, 0, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.firstCount << " then " << c.secondCount);
        R::ClearLevel(R::kTemporaryLevel);
        R::SetValue(R::kTemporaryLevel, array, first, c.firstCount);
        R::SetValue(R::kTemporaryLevel, array, second, c.secondCount);
        uint8_t image[320];
        std::memset(image, 0xAB, sizeof image);
        EXPECT_EQ(c.expected, R::CopyValueTo(array, 256, image));
        EXPECT_EQ(0, std::memcmp(image, second, c.expected));
        EXPECT_EQ(0xAB, image[c.expected]);
        uint32_t bytes = 0;
        EXPECT_NE(nullptr, R::GetValueForCopy(array, 256, &bytes));
        EXPECT_EQ(c.expected, bytes);
    }
    // The next draw starts without the count: the registered size again.
    R::ClearLevel(R::kTemporaryLevel);
    R::SetValue(R::kTemporaryLevel, array, second, 0);
    uint8_t image[256];
    EXPECT_EQ(128u, R::CopyValueTo(array, 256, image));
}

TEST_F(RegistryTest, ArraysOfShortTypesLieSixteenBytesApart) {
    struct Case {
        int type;
        unsigned count;
        uint32_t bytes;
    };
    // All elements but the last take a full 16-byte step and the last takes only its own size:
    // eight floats are 7 x 16 + 4 = 116 bytes, two float3 are 16 + 12 = 28. A single element has
    // no padding, and a count of 0 is sized as one.
    const Case cases[] = {
        {SPT_FLOAT, 1, 4},   {SPT_FLOAT, 8, 7 * 16 + 4}, {SPT_FLOAT3, 2, 28},     {SPT_FLOAT4, 16, 256},
        {SPT_FLOAT4X4, 4, 256}, {SPT_BOOL, 1, 4},        {SPT_RESOURCEVIEW, 1, 8}, {SPT_FLOAT2, 0, 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.bytes, corelib::ShaderParamBytes(c.type, c.count)) << c.type << " x " << c.count;
    }
    int id = R::Register("weights", SPT_FLOAT, nullptr, 3);
    // The caller has to lay out its array with the same spacing: the three weights are at indexes
    // 0, 4 and 8, and 2 x 16 + 4 = 36 bytes are read from it.
    float padded[12] = {1, 0, 0, 0, 2, 0, 0, 0, 3};
    R::SetValue(R::kTemporaryLevel, id, padded, 0);
    EXPECT_EQ(36u, R::ArenaFill());
}

TEST_F(RegistryTest, TexturesAreStoredAsPointersAtEveryLevel) {
    int id = R::Register("t", SPT_SAMPLER, nullptr, 1);
    int texture = 0;
    // For a texture type the pointer itself is the value. Nothing is copied even at the temporary
    // level, so the address comes back unchanged.
    R::SetValue(R::kTemporaryLevel, id, &texture, 0);
    EXPECT_EQ(0u, R::ArenaFill());
    EXPECT_EQ(static_cast<const void*>(&texture), R::GetValue(id, nullptr));
}

TEST_F(RegistryTest, ClearingLevelZeroAloneClearsTheUsedFlags) {
    int own = R::Register("own", SPT_FLOAT4, provideFloat4, 1);
    int res = R::Register("res", SPT_SAMPLER, provideNull, 1);
    int shared = R::Register("shared", SPT_FLOAT4, provideFloat4, 1);
    int unused = R::Register("unused", SPT_FLOAT, nullptr, 1);
    const int32_t ownIds[] = {own}, resIds[] = {res}, otherIds[] = {shared};
    // The counter is a global that other runs in the process may have raised, so it starts anew
    // before the one update under test.
    g_providerCalls = 0;
    // Providers of the first two lists are called and their results go to the global level; ids of
    // the third are only marked as used. One counted call is therefore that of "own", since the
    // provider of "res" does not count.
    R::UpdateAutoParams({ownIds, resIds, otherIds});
    EXPECT_EQ(1, g_providerCalls) << "providers of other buffers are not called";
    EXPECT_EQ(static_cast<const void*>(g_providedValue), R::GetLevelValue(0, own));
    // A provider may return null. The level then stays empty, but the parameter counts as used all
    // the same.
    EXPECT_EQ(nullptr, R::GetLevelValue(0, res));
    EXPECT_EQ(nullptr, R::GetLevelValue(0, shared));
    EXPECT_TRUE(R::IsUsed(own) && R::IsUsed(res) && R::IsUsed(shared));
    EXPECT_FALSE(R::IsUsed(unused));

    float v = 5;
    // A parameter that no list named is skipped and the answer says so, sparing the copy into the
    // arena.
    EXPECT_FALSE(R::SetValueIfUsed(unused, &v, 0));
    EXPECT_EQ(nullptr, R::GetLevelValue(2, unused));
    EXPECT_TRUE(R::SetValueIfUsed(shared, g_providedValue, 0));
    EXPECT_NE(nullptr, R::GetLevelValue(2, shared));

    // Levels 2 and 1 can be cleared without losing the flags; only clearing level 0 resets them,
    // after which SetValueIfUsed depends on a new update.
    R::ClearLevel(R::kTemporaryLevel);
    R::ClearLevel(R::kObjectLevel);
    EXPECT_TRUE(R::IsUsed(own));
    R::ClearLevel(R::kGlobalLevel);
    EXPECT_FALSE(R::IsUsed(own));
    EXPECT_EQ(nullptr, R::GetLevelValue(0, own));
}

TEST_F(RegistryTest, TheObjectLevelIsClearedWithItsSource) {
    int id = R::Register("p", SPT_FLOAT, nullptr, 1);
    float block[1] = {3}, other[1] = {4};
    R::SetHeldValue(R::kObjectLevel, id, block, 4);
    R::SetObjectLevelSource(block);
    // A release that names another source is ignored, so a block that is destroyed while a
    // different one is bound does not wipe the bound values.
    R::ReleaseObjectLevel(other);
    EXPECT_EQ(static_cast<const void*>(block), R::GetLevelValue(1, id));
    R::ReleaseObjectLevel(block);
    EXPECT_EQ(nullptr, R::GetLevelValue(1, id));
}

TEST_F(RegistryTest, MoreThanTheInitialIdsAndArenaGrowWithoutMovingValues) {
    std::vector<int> ids;
    char name[32];
    // Going 500 past the initial room forces the id storage to grow; the last id then shows that
    // numbering stayed dense across it.
    for (unsigned i = 0; i < R::kInitialIds + 500; ++i) {
        std::snprintf(name, sizeof name, "p%u", i);
        ids.push_back(R::Register(name, SPT_FLOAT4X4, nullptr, 1));
    }
    EXPECT_EQ(int(R::kInitialIds + 499), ids.back());
    // 4,370 matrices of 64 bytes are more than one arena block holds.
    float matrix[16];
    std::vector<const float*> handedOut;
    for (int i = 0; i < 4370; ++i) {
        for (int k = 0; k < 16; ++k) {
            matrix[k] = float(i * 16 + k);
        }
        int id = ids[unsigned(i) % ids.size()];
        R::SetValue(R::kTemporaryLevel, id, matrix, 0);
        // The pointer is fetched at once because a later value for the same id takes its place in
        // the level. The older copy must still stay readable until the level is cleared.
        handedOut.push_back(static_cast<const float*>(R::GetLevelValue(2, id)));
    }
    EXPECT_EQ(4370u * 64u, R::ArenaFill());
    // Checked only after all 279,680 bytes are written: growth that moved or reused earlier
    // storage would show as a wrong first or last number in one of the matrices.
    for (int i = 0; i < 4370; ++i) {
        ASSERT_EQ(float(i * 16), handedOut[unsigned(i)][0]) << i;
        ASSERT_EQ(float(i * 16 + 15), handedOut[unsigned(i)][15]) << i;
    }
    R::ClearLevel(R::kTemporaryLevel);
    EXPECT_EQ(0u, R::ArenaFill());
}

TEST_F(RegistryTest, AValueNeverComesBackAfterAnyNumberOfClears) {
    // A clear moves the level on by one of 65,536 numbers: a value set that many clears ago must stay gone.
    int id = R::Register("v", SPT_FLOAT4, nullptr, 1);
    const float temporary[4] = {1, 2, 3, 4}, object[4] = {5, 6, 7, 8};
    // The level number wraps after 65,536 steps. 65536 and 131072 clears land on the number the
    // value was set under, where a bare comparison of numbers would make it look current again;
    // the counts beside them cover the steps around the wrap.
    for (int clears : {1, 65535, 65536, 65537, 131072}) {
        SCOPED_TRACE(clears);
        R::SetValue(R::kTemporaryLevel, id, temporary, 0);
        R::SetValue(R::kObjectLevel, id, object, 2);
        for (int k = 0; k < clears; ++k) {
            R::ClearLevel(R::kTemporaryLevel);
            R::ClearLevel(R::kObjectLevel);
        }
        EXPECT_EQ(nullptr, R::GetLevelValue(R::kTemporaryLevel, id));
        EXPECT_EQ(nullptr, R::GetLevelValue(R::kObjectLevel, id));
        EXPECT_EQ(0u, R::GetLevelCount(R::kObjectLevel, id));
        // GetValueForCopy writes 0 when there is no value, in contrast to GetValue, which leaves
        // its size argument alone when no count is recorded.
        uint32_t bytes = 99;
        EXPECT_EQ(nullptr, R::GetValueForCopy(id, 16, &bytes));
        EXPECT_EQ(0u, bytes);
        float image[4] = {-1, -1, -1, -1};
        EXPECT_EQ(0u, R::CopyValueTo(id, 16, reinterpret_cast<uint8_t*>(image)));
        EXPECT_EQ(-1.0f, image[0]) << "a gone value leaves the buffer as it was";
        // If the recorded 2 were still taken as current, this count of 0 would leave it in force
        // and the next line would read 2.
        R::SetValue(R::kObjectLevel, id, object, 0);  // a count from before the clears is not recorded
        EXPECT_EQ(0u, R::GetLevelCount(R::kObjectLevel, id));
        R::ClearLevel(R::kObjectLevel);
    }
}

TEST_F(RegistryTest, WrongIdsLevelsAndTypesAreRefused) {
    // The only parameter has id 0, so id 1 is the first one past the end and id 0 is valid for the
    // level and count cases.
    R::Register("x", SPT_FLOAT, nullptr, 1);
    float v = 0;
    struct Case {
        const char* what;
        void (*call)(float*);
        const char* text;
    };
    // The huge count has a valid id and level, so the count itself must be what is refused:
    // 0x7FFFFFFF elements at 16 bytes apart come to far more than 32 bits can hold, and a wrapped
    // size would pass for a small one.
    const Case cases[] = {
        {"id -1", [](float* p) { R::SetValue(2, -1, p, 0); }, "bad parameter id -1"},
        {"id 1", [](float* p) { R::GetValue(1, nullptr); }, "bad parameter id 1"},
        {"id 5 for a copy", [](float*) { uint32_t bytes = 0; R::GetValueForCopy(5, 4, &bytes); }, "bad parameter id 5"},
        {"level 3", [](float* p) { R::SetValue(3, 0, p, 0); }, "bad level 3"},
        {"type 9", [](float*) { R::Register("y", 9, nullptr, 1); }, "bad parameter type 9"},
        {"huge count", [](float* p) { R::SetValue(2, 0, p, 0x7FFFFFFF); }, "element count"},
        {"null name", [](float*) { R::Register(nullptr, SPT_FLOAT, nullptr, 1); }, "null name"},
    };
    for (const Case& c : cases) {
        std::string line = dornel::test::fatalLine([&] { c.call(&v); });
        EXPECT_NE(std::string::npos, line.find(c.text)) << c.what << ": " << line;
    }
}

TEST_F(RegistryTest, DestroyEmptiesTheRegistryForAnotherStart) {
    R::Register("a", SPT_FLOAT, nullptr, 1);
    R::Destroy();
    EXPECT_EQ(0, R::GetCount());
    EXPECT_EQ(-1, R::FindByName("a", N_HAL_SHADER_PARAMETER_TYPES));
    // Registering the same name and type again would be fatal if the old entry had survived; that
    // it gets id 0 shows that numbering restarts too.
    EXPECT_EQ(0, R::Register("a", SPT_FLOAT, nullptr, 1));
}

}  // namespace
