/*
 * Compiles small pixel shaders from strings and compares the reflection in the result with values
 * worked out by hand. Three things are covered: the layout of constant buffers, the list of
 * resources by name and register, and the bindings derived from those registers. Two shader
 * sources are shared constants, and kResources feeds four tests, so a changed declaration there
 * shifts expected slots, counts and offsets in all four. Each test first asserts that compilation
 * succeeded, then looks things up through pointers into the result it holds locally.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/shader/ShaderCompiler.h"

namespace dornel::platform::shader {
namespace {

// A new compiler is made for each call, so no test depends on what an earlier one compiled. The
// whole result is returned, failed or not; callers assert ok themselves and print the messages.
CompileResult compilePixel(const std::string& source) {
    ShaderCompiler compiler;
    return compiler.compile(source, "reflect.cg", Stage::Pixel);
}

// Linear search by exact, case-sensitive name. The pointer leads into the buffer's own vector, so
// it is good only while the CompileResult that owns the buffer is alive and unchanged. A missing
// name gives nullptr, which callers assert on before reading any field.
const ShaderVariable* findVariable(const ShaderBuffer& buffer, const std::string& name) {
    for (const ShaderVariable& variable : buffer.variables) {
        if (variable.name == name) {
            return &variable;
        }
    }
    return nullptr;
}

// Offsets by Direct3D's packing, worked out by hand: registers of 16 bytes; a scalar or vector packs into the
// current register when it fits; arrays, matrices and structures start a register; array elements take a
// register each and only the last element's own size counts; a matrix stores one register per column
// (column_major) or per row (row_major), the last one unpadded.
constexpr const char* kPacking = R"(
cbuffer cbPacking : register(b2) {
    float4x4 world;        // 0, 64 bytes (4 columns of 4)
    float3 tint;           // 64, 12 bytes
    bool enabled;          // 76: fits behind the float3
    float weights[3];      // 80: elements at 80, 96, 112; size 16 * 2 + 4 = 36
    float afterArray;      // 116: packs into the last element's register
    float4x3 rot;          // 128: 3 columns of 4 floats, 16 * 2 + 16 = 48
    float2 afterMatrix;    // 176
    float3x2 small;        // 192: 2 columns of 3 floats, 16 + 12 = 28
    float afterSmall;      // 220: packs behind the last column
    uint count;            // 224
    int last;              // 228
    row_major float2x3 r;  // 240: 2 rows of 3 floats, 16 + 12 = 28
};
float4 main(float4 p : SV_Position) : SV_Target {
    float4 c = mul(float4(tint, afterArray), world) + weights[2] + mul(rot, tint);
    c.xy += afterMatrix + mul(small, tint.xy).xy + afterSmall + count + mul(r, tint).xy + last;
    return enabled ? c : 0;
}
)";

// Looks members up by name and checks their whole description, so the order of the rows in the
// table does not matter. A new member in kPacking needs a row here as well as a read in its main.
TEST(ShaderReflection, BufferOffsetsFollowDirect3DPacking) {
    const CompileResult result = compilePixel(kPacking);
    ASSERT_TRUE(result.ok) << result.messages;
    const ShaderBuffer* buffer = result.code.reflection.findBuffer("cbPacking");
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->slot, 2u);
    // The last member starts at 240 and takes 28 bytes, ending at 268; the buffer size is rounded
    // up to a whole register, 17 * 16 = 272.
    EXPECT_EQ(buffer->size, 272u);
    // One expected member. A scalar counts as 1 row by 1 column, a vector as 1 row by its length,
    // and elements is 0 for anything that is not an array, so 0 and 1 are not interchangeable.
    struct Expected {
        const char* name;
        uint32_t offset;
        uint32_t size;
        VariableClass variableClass;
        VariableType type;
        uint32_t rows, columns, elements;
    };
    // Rows and columns are as declared, whichever way the matrix is stored: small is float3x2, so
    // 3 rows and 2 columns, yet its size comes from 2 registers, 16 + 12 = 28. For r, stored by
    // rows, the 2 rows give the same 28 bytes.
    const Expected table[] = {
        {"world", 0, 64, VariableClass::MatrixColumns, VariableType::Float, 4, 4, 0},
        {"tint", 64, 12, VariableClass::Vector, VariableType::Float, 1, 3, 0},
        {"enabled", 76, 4, VariableClass::Scalar, VariableType::Bool, 1, 1, 0},
        {"weights", 80, 36, VariableClass::Scalar, VariableType::Float, 1, 1, 3},
        {"afterArray", 116, 4, VariableClass::Scalar, VariableType::Float, 1, 1, 0},
        {"rot", 128, 48, VariableClass::MatrixColumns, VariableType::Float, 4, 3, 0},
        {"afterMatrix", 176, 8, VariableClass::Vector, VariableType::Float, 1, 2, 0},
        {"small", 192, 28, VariableClass::MatrixColumns, VariableType::Float, 3, 2, 0},
        {"afterSmall", 220, 4, VariableClass::Scalar, VariableType::Float, 1, 1, 0},
        {"count", 224, 4, VariableClass::Scalar, VariableType::UInt, 1, 1, 0},
        {"last", 228, 4, VariableClass::Scalar, VariableType::Int, 1, 1, 0},
        {"r", 240, 28, VariableClass::MatrixRows, VariableType::Float, 2, 3, 0},
    };
    // Equal counts together with a successful lookup of every distinct name mean that the buffer
    // holds no member the table leaves out.
    ASSERT_EQ(buffer->variables.size(), std::size(table));
    for (const Expected& expected : table) {
        const ShaderVariable* variable = findVariable(*buffer, expected.name);
        ASSERT_NE(variable, nullptr) << expected.name;
        EXPECT_EQ(variable->offset, expected.offset) << expected.name;
        EXPECT_EQ(variable->size, expected.size) << expected.name;
        EXPECT_EQ(variable->variableClass, expected.variableClass) << expected.name;
        EXPECT_EQ(variable->type, expected.type) << expected.name;
        EXPECT_EQ(variable->rows, expected.rows) << expected.name;
        EXPECT_EQ(variable->columns, expected.columns) << expected.name;
        EXPECT_EQ(variable->elements, expected.elements) << expected.name;
        // Holds because main in kPacking reads every member. Reading the single element weights[2]
        // is enough to mark the whole array as used.
        EXPECT_TRUE(variable->used) << expected.name;
    }
}

// Registers are deliberately not in declaration order (t4, t7, t2, ...), so a list sorted by slot
// differs from one in source order. shadowMap is read through both Sample and SampleCmp, which the
// binding test depends on, and cbUnread is declared but never read.
constexpr const char* kResources = R"(
float gScale;           // used: in $Globals
float gUnused;          // not used: reflected, marked unused
bool gFlag;
cbuffer cbUnread : register(b3) { float4 never; };
Texture2D albedo : register(t4);
SamplerState sLinear : register(s1);
SamplerComparisonState sShadow : register(s5);
Texture2D shadowMap : register(t7);
TextureCube sky : register(t2);
Texture2DArray layers : register(t9);
Texture3D volume : register(t11);
sampler2D legacy : register(s6);
float4 main(float4 p : SV_Position, float2 uv : TEXCOORD0) : SV_Target {
    float4 c = albedo.Sample(sLinear, uv) * gScale;
    c += shadowMap.Sample(sLinear, uv) * shadowMap.SampleCmp(sShadow, uv, 0.5);
    c += sky.Sample(sLinear, float3(uv, 1)) + layers.Sample(sLinear, float3(uv, 2)) + volume.Sample(sLinear, float3(uv, 0));
    c += tex2D(legacy, uv);
    return gFlag ? c : 0;
}
)";

TEST(ShaderReflection, RowMajorMatricesByPragma) {
    const CompileResult result = compilePixel(R"(
        #pragma pack_matrix(row_major)
        cbuffer cbRows : register(b0) {
            float4x4 full;   // 0: four rows of four, 64 bytes
            float4x3 part;   // 64: four rows of three, 16 * 3 + 12 = 60 bytes
            float after;     // Direct3D packs it at 124; the code's layout rules start it at the next register, 128
        };
        float4 main() : SV_Target { return float4(mul(full[0], part), after); })");
    ASSERT_TRUE(result.ok) << result.messages;
    const ShaderBuffer* buffer = result.code.reflection.findBuffer("cbRows");
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->variables.size(), 3u);
    EXPECT_EQ(buffer->variables[0].variableClass, VariableClass::MatrixRows);
    EXPECT_EQ(buffer->variables[0].size, 64u);
    EXPECT_EQ(buffer->variables[1].variableClass, VariableClass::MatrixRows);
    EXPECT_EQ(buffer->variables[1].offset, 64u);
    EXPECT_EQ(buffer->variables[1].size, 60u);
    EXPECT_EQ(buffer->variables[1].rows, 4u);
    EXPECT_EQ(buffer->variables[1].columns, 3u);
    EXPECT_EQ(buffer->variables[2].offset, 128u);
    // The float at 128 ends at 132, and rounding up to whole registers gives 9 * 16 = 144.
    EXPECT_EQ(buffer->size, 144u);
}

// Fixes the order of the resource list as well as its contents: samplers, then textures, then
// constant buffers, with slots ascending inside each kind.
TEST(ShaderReflection, ResourcesByNameKindAndSlotWithSamplersFirst) {
    const CompileResult result = compilePixel(kResources);
    ASSERT_TRUE(result.ok) << result.messages;
    const ShaderReflection& reflection = result.code.reflection;
    struct Expected {
        const char* name;
        ResourceKind kind;
        uint32_t slot;
        TextureDimension dimension;
    };
    // Rows are compared by index, so they must stay in reflection order. legacy appears twice
    // because a sampler2D is reported both as a sampler and as a texture, each on register 6.
    const Expected table[] = {
        {"sLinear", ResourceKind::Sampler, 1, TextureDimension::None},
        {"sShadow", ResourceKind::Sampler, 5, TextureDimension::None},
        {"legacy", ResourceKind::Sampler, 6, TextureDimension::None},
        {"sky", ResourceKind::Texture, 2, TextureDimension::Cube},
        {"albedo", ResourceKind::Texture, 4, TextureDimension::Texture2D},
        {"legacy", ResourceKind::Texture, 6, TextureDimension::Texture2D},
        {"shadowMap", ResourceKind::Texture, 7, TextureDimension::Texture2D},
        {"layers", ResourceKind::Texture, 9, TextureDimension::Texture2DArray},
        {"volume", ResourceKind::Texture, 11, TextureDimension::Texture3D},
        {"$Globals", ResourceKind::ConstantBuffer, 0, TextureDimension::None},
    };
    ASSERT_EQ(reflection.resources.size(), std::size(table));
    for (size_t i = 0; i < std::size(table); ++i) {
        const ShaderResource& resource = reflection.resources[i];
        EXPECT_EQ(resource.name, table[i].name) << i;
        EXPECT_EQ(resource.kind, table[i].kind) << i;
        EXPECT_EQ(resource.slot, table[i].slot) << i;
        // None of the resources is declared as an array, so each one takes a single register.
        EXPECT_EQ(resource.count, 1u) << i;
        EXPECT_EQ(resource.dimension, table[i].dimension) << i;
    }
    // A buffer that main never reads is dropped altogether, although it has an explicit register.
    // This differs from gUnused, which stays listed because other members of its buffer are read.
    EXPECT_EQ(reflection.findBuffer("cbUnread"), nullptr);
}

// Unregistered declarations as the land's shaders write them: the sampler2D-style resources take the sampler
// register of their texture register, so each SamplerState must end up on a register none of them holds (a
// clash gave the texture sampled through sLayers the mask's clamped addressing).
constexpr const char* kUnregistered = R"(
sampler2D mask;
sampler2D table;
SamplerState sLayers;
SamplerState sBumps;
Texture2D layer0;
Texture2D layer1;
sampler2D noise;
float4 main(float2 uv : TEXCOORD0) : SV_Target {
    return tex2D(mask, uv) + tex2D(table, uv) + layer0.Sample(sLayers, uv) + layer1.Sample(sBumps, uv) +
           tex2D(noise, uv);
}
)";

// Checks only that the sampler registers are distinct and in range, not which numbers are chosen,
// so the allocation order may change without breaking the test.
TEST(ShaderReflection, SamplerStatesTakeRegistersNoLegacySamplerHolds) {
    const CompileResult result = compilePixel(kUnregistered);
    ASSERT_TRUE(result.ok) << result.messages;
    std::vector<uint32_t> holders;
    for (const ShaderResource& resource : result.code.reflection.resources) {
        if (resource.kind == ResourceKind::Sampler) {
            holders.push_back(resource.slot);
        }
    }
    // Three sampler2D declarations and two SamplerStates make five. The texture halves of the
    // sampler2Ds are filtered out above by kind.
    ASSERT_EQ(holders.size(), 5u);
    // adjacent_find compares neighbours only, so the slots must be sorted first: 0, 3, 0 would
    // hide the clash that 0, 0, 3 shows.
    std::sort(holders.begin(), holders.end());
    EXPECT_EQ(std::adjacent_find(holders.begin(), holders.end()), holders.end()) << "two samplers share a register";
    // Without this bound, a clash could be avoided by moving a sampler to a register past the last
    // valid slot.
    for (uint32_t slot : holders) {
        EXPECT_LT(slot, kSamplerSlots);
    }
}

// Uniforms declared outside any cbuffer are gathered into one named $Globals, in declaration
// order.
TEST(ShaderReflection, LooseUniformsAreGlobalsWithUsedFlagsAndBool) {
    const CompileResult result = compilePixel(kResources);
    ASSERT_TRUE(result.ok) << result.messages;
    const ShaderBuffer* globals = result.code.reflection.findBuffer("$Globals");
    ASSERT_NE(globals, nullptr);
    // Three members of 4 bytes end at 12, rounded up to one register of 16.
    EXPECT_EQ(globals->size, 16u);
    const ShaderVariable* scale = findVariable(*globals, "gScale");
    const ShaderVariable* unused = findVariable(*globals, "gUnused");
    const ShaderVariable* flag = findVariable(*globals, "gFlag");
    ASSERT_TRUE(scale && unused && flag);
    EXPECT_TRUE(scale->used);
    // An unread uniform keeps its place: gUnused still holds offset 4, so gFlag stays at 8.
    // Dropping it would move everything declared after it.
    EXPECT_FALSE(unused->used);
    EXPECT_TRUE(flag->used);
    EXPECT_EQ(flag->type, VariableType::Bool);
    EXPECT_EQ(scale->offset, 0u);
    EXPECT_EQ(unused->offset, 4u);
    EXPECT_EQ(flag->offset, 8u);
}

// A binding number is the base of its register range plus the slot, so t7 is looked up at
// kTextureBindingBase + 7. The compared texture must come out as one binding, even though the
// shader samples it both with and without comparison.
TEST(ShaderReflection, DeviceBindingsJoinTheTwoHalvesOfAComparedTexture) {
    const CompileResult result = compilePixel(kResources);
    ASSERT_TRUE(result.ok) << result.messages;
    const std::vector<ShaderBinding>& bindings = result.code.reflection.bindings;
    // Returns the first binding with the given number, or nullptr. It captures the vector by
    // reference, and that vector belongs to result.
    auto find = [&](uint32_t binding) -> const ShaderBinding* {
        for (const ShaderBinding& b : bindings) {
            if (b.binding == binding) {
                return &b;
            }
        }
        return nullptr;
    };
    const ShaderBinding* shadow = find(kTextureBindingBase + 7);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->kind, BindingKind::SampledImage);
    EXPECT_TRUE(shadow->depthCompare);
    EXPECT_EQ(shadow->textureSlot, 7u);
    const ShaderBinding* legacy = find(kTextureBindingBase + 6);
    ASSERT_NE(legacy, nullptr);
    // A sampler2D is one combined binding in the texture range; its sampler has no binding of its
    // own and is known only through samplerSlot.
    EXPECT_EQ(legacy->kind, BindingKind::CombinedImageSampler);
    EXPECT_EQ(legacy->samplerSlot, 6u);
    const ShaderBinding* compare = find(kSamplerBindingBase + 5);
    ASSERT_NE(compare, nullptr);
    EXPECT_TRUE(compare->comparisonSampler);
    // sLinear also samples shadowMap, but without comparison, so it must not take the flag over
    // from sShadow.
    EXPECT_FALSE(find(kSamplerBindingBase + 1)->comparisonSampler);
    ASSERT_NE(find(kBufferBindingBase + 0), nullptr);
    // No binding outside the three register ranges: the split half went to the texture's binding.
    for (const ShaderBinding& b : bindings) {
        EXPECT_TRUE(b.binding < kConstantBufferSlots ||
                    (b.binding >= kSamplerBindingBase && b.binding < kSamplerBindingBase + kSamplerSlots) ||
                    (b.binding >= kTextureBindingBase && b.binding < kTextureBindingBase + kTextureSlots))
            << b.binding;
    }
    // One less than the ten resources, because both halves of legacy share a binding: 1 buffer, 2
    // samplers and 6 textures.
    EXPECT_EQ(bindings.size(), 9u);
}

// Reflects from the code words alone, as a caller holding only stored words would. Names, slots
// and types must therefore be recoverable from the words, without the source or the first
// CompileResult.
TEST(ShaderReflection, StoredWordsReflectAsTheyDidWhenCompiled) {
    const CompileResult result = compilePixel(kResources);
    ASSERT_TRUE(result.ok) << result.messages;
    ShaderReflection again;
    std::string error;
    ASSERT_TRUE(ShaderCompiler::reflect(result.code.words, Stage::Pixel, again, error)) << error;
    // The sizes are asserted before the loop because it indexes both lists with the same i.
    ASSERT_EQ(again.resources.size(), result.code.reflection.resources.size());
    for (size_t i = 0; i < again.resources.size(); ++i) {
        EXPECT_EQ(again.resources[i].name, result.code.reflection.resources[i].name);
        EXPECT_EQ(again.resources[i].slot, result.code.reflection.resources[i].slot);
    }
    // Only $Globals is left, since cbUnread is never read. Its third variable is gFlag, whose bool
    // type has to survive the round trip.
    ASSERT_EQ(again.buffers.size(), 1u);
    EXPECT_EQ(again.buffers[0].variables.size(), 3u);
    EXPECT_EQ(again.buffers[0].variables[2].type, VariableType::Bool);
}

}  // namespace
}  // namespace dornel::platform::shader
