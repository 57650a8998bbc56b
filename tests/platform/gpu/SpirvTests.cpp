// What the device reads from SPIR-V words itself, on a small module assembled by hand: a sampled array
// image and a sampler used together, a uniform block, a vertex input with its semantic, a colour output
// and a point size; a damaged image type is read as unsupported, and words that are no module throw.
#include "platform/gpu/GpuError.h"
#include "platform/gpu/detail/Spirv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dornel::platform::gpu::testing {
namespace {

// Opcodes, decorations and storage classes as SPIR-V numbers them.
enum : uint32_t {
    OpName = 5,
    OpTypeInt = 21,
    OpTypeFloat = 22,
    OpTypeImage = 25,
    OpTypeSampler = 26,
    OpTypeSampledImage = 27,
    OpTypeArray = 28,
    OpTypeStruct = 30,
    OpTypePointer = 32,
    OpConstant = 43,
    OpVariable = 59,
    OpLoad = 61,
    OpDecorate = 71,
    OpSampledImage = 86,
    OpDecorateString = 5632,
};
enum : uint32_t { Block = 2, BuiltIn = 11, Location = 30, Binding = 33, UserSemantic = 5635, PointSize = 1 };
enum : uint32_t { UniformConstant = 0, Input = 1, Uniform = 2, Output = 3 };

class Assembler {
public:
    Assembler() : words{0x07230203, 0x00010000, 0, 100, 0} {}
    void op(uint32_t code, std::vector<uint32_t> operands)
    {
        words.push_back(uint32_t(operands.size() + 1) << 16 | code);
        words.insert(words.end(), operands.begin(), operands.end());
    }
    /// An instruction whose operands end with a nul-terminated string packed four bytes a word.
    void opWithText(uint32_t code, std::vector<uint32_t> operands, const std::string& text)
    {
        for (size_t i = 0; i <= text.size(); i += 4) {
            uint32_t w = 0;
            for (size_t b = 0; b < 4 && i + b < text.size(); ++b)
                w |= uint32_t(uint8_t(text[i + b])) << (8 * b);
            operands.push_back(w);
        }
        op(code, operands);
    }
    std::vector<uint32_t> words;
};

/// Ids: 1 float, 2 2D array image, 3 its pointer, 4 "tex" at binding 3; 5 sampler, 6 its pointer, 7 "samp"
/// at binding 4; 8-10 loads and the sampled image; 11 input pointer, 12 the input at location 2; 13 output
/// pointer, 14 the output at location 1, 15 the point size; 16 int, 17 constant 6, 18 an array of six
/// combined cube images, 19 its pointer, 20 "cubes" at binding 5; 21 a struct "Globals", 22 its pointer,
/// 23 the block at binding 0; 24 a damaged image type, 25 its pointer, 26 its variable at binding 7.
std::vector<uint32_t> module()
{
    Assembler a;
    a.opWithText(OpName, {4}, "tex");
    a.opWithText(OpName, {21}, "Globals");
    a.op(OpDecorate, {4, Binding, 3});
    a.op(OpDecorate, {7, Binding, 4});
    a.op(OpDecorate, {20, Binding, 5});
    a.op(OpDecorate, {23, Binding, 0});
    a.op(OpDecorate, {21, Block});
    a.op(OpDecorate, {26, Binding, 7});
    a.op(OpDecorate, {12, Location, 2});
    a.opWithText(OpDecorateString, {12, UserSemantic}, "TEXCOORD0");
    a.op(OpDecorate, {14, Location, 1});
    a.op(OpDecorate, {15, BuiltIn, PointSize});
    a.op(OpTypeFloat, {1, 32});
    a.op(OpTypeImage, {2, 1, 1, 0, 1, 0, 1, 0}); // 2D, not depth, arrayed, single-sampled, sampled
    a.op(OpTypePointer, {3, UniformConstant, 2});
    a.op(OpVariable, {3, 4, UniformConstant});
    a.op(OpTypeSampler, {5});
    a.op(OpTypePointer, {6, UniformConstant, 5});
    a.op(OpVariable, {6, 7, UniformConstant});
    a.op(OpTypePointer, {11, Input, 1});
    a.op(OpVariable, {11, 12, Input});
    a.op(OpTypePointer, {13, Output, 1});
    a.op(OpVariable, {13, 14, Output});
    a.op(OpVariable, {13, 15, Output});
    a.op(OpTypeInt, {16, 32, 0});
    a.op(OpConstant, {16, 17, 6});
    a.op(OpTypeImage, {30, 16, 3, 0, 0, 0, 1, 0}); // an unsigned cube image
    a.op(OpTypeSampledImage, {31, 30});
    a.op(OpTypeArray, {18, 31, 17});
    a.op(OpTypePointer, {19, UniformConstant, 18});
    a.op(OpVariable, {19, 20, UniformConstant});
    a.op(OpTypeStruct, {21, 1});
    a.op(OpTypePointer, {22, Uniform, 21});
    a.op(OpVariable, {22, 23, Uniform});
    a.op(OpTypeImage, {24, 1});
    a.op(OpTypePointer, {25, UniformConstant, 24});
    a.op(OpVariable, {25, 26, UniformConstant});
    a.op(OpLoad, {2, 8, 4});
    a.op(OpLoad, {5, 9, 7});
    a.op(OpSampledImage, {31, 10, 8, 9});
    return a.words;
}

TEST(SpirvTest, ReflectsResourcesInterfaceAndPairs)
{
    const spirv::Module m = spirv::reflect(module());
    struct Want {
        const char* name;
        uint32_t binding, count;
        spirv::ResourceKind kind;
        spirv::ImageDim dim;
        bool integer;
    } const want[] = {
        {"tex", 3, 1, spirv::ResourceKind::SampledImage, spirv::ImageDim::Tex2DArray, false},
        {"", 4, 1, spirv::ResourceKind::Sampler, spirv::ImageDim::None, false},
        {"", 5, 6, spirv::ResourceKind::CombinedImageSampler, spirv::ImageDim::Cube, true},
        {"Globals", 0, 1, spirv::ResourceKind::UniformBuffer, spirv::ImageDim::None, false},
        {"", 7, 1, spirv::ResourceKind::Unsupported, spirv::ImageDim::None, false}, // the damaged image
    };
    ASSERT_EQ(m.resources.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        const spirv::Resource& r = m.resources[i];
        EXPECT_EQ(r.name, want[i].name) << i;
        EXPECT_EQ(r.binding, want[i].binding) << i;
        EXPECT_EQ(r.count, want[i].count) << i;
        EXPECT_EQ(r.kind, want[i].kind) << i;
        EXPECT_EQ(r.dim, want[i].dim) << i;
        EXPECT_EQ(r.integerImage, want[i].integer) << i;
        EXPECT_FALSE(r.depthImage) << i;
    }
    ASSERT_EQ(m.inputs.size(), 1u);
    EXPECT_EQ(m.inputs[0].location, 2u);
    EXPECT_EQ(m.inputs[0].semantic, "TEXCOORD0");
    EXPECT_EQ(m.outputLocations, 1u << 1);
    EXPECT_TRUE(m.writesPointSize);
    ASSERT_EQ(m.samplerPairs.size(), 1u);
    EXPECT_EQ(m.samplerPairs[0], (std::pair<uint32_t, uint32_t>{3, 4}));
}

TEST(SpirvTest, WordsThatAreNoModuleThrow)
{
    std::vector<uint32_t> words = module();
    EXPECT_THROW(spirv::reflect(std::vector<uint32_t>{1, 2, 3}), GpuError) << "too short";
    words[0] = 0;
    EXPECT_THROW(spirv::reflect(words), GpuError) << "no magic";
    words = module();
    words.push_back(10u << 16 | OpName);
    EXPECT_THROW(spirv::reflect(words), GpuError) << "an instruction past the end";
}

} // namespace
} // namespace dornel::platform::gpu::testing
