// A block-compressed texture drawn at 1:1 through its own sampler shows exactly its decoded pixels.
#include "TextureFixture.h"
#include "writers/ImageWriters.h"

#include "image/BlockDecoders.h"
#include "platform/gpu/Context.h"
#include "platform/gpu/Device.h"
#include "platform/shader/ShaderCompiler.h"

#include <string>

namespace corelib::testing {
namespace {

namespace gpu = dornel::platform::gpu;
namespace shader = dornel::platform::shader;

// Has to be a multiple of 4, since the blocks are walked as kSide / 4 rows of kSide / 4. The
// divisor 16.0 in kPixel is the same number written out, so the two must change together.
constexpr uint32_t kSide = 16;

// Builds one shader from HLSL text. A compile error is recorded with ADD_FAILURE, which does not
// need a void function as ASSERT does, and gives null. The cast through int relies on gpu::Stage
// and shader::Stage numbering their stages alike.
std::shared_ptr<gpu::Shader> compiled(gpu::Stage stage, const char* source) {
    shader::ShaderCompiler compiler;
    shader::CompileResult result = compiler.compile(source, "draw.hlsl", shader::Stage(int(stage)));
    if (!result.ok) {
        ADD_FAILURE() << result.messages;
        return nullptr;
    }
    return d3d11context.device()->createShader(result.code);
}

constexpr const char* kVertex = "float4 main(float4 p : POSITION) : SV_Position { return p; }";
// SV_Position arrives at pixel centres, so pixel 0 samples at 0.5 / 16 = 0.03125, the centre of
// texel 0. Each pixel therefore reads exactly one texel.
constexpr const char* kPixel = R"(
Texture2D tex : register(t0);
SamplerState point0 : register(s0);
float4 main(float4 p : SV_Position) : SV_Target { return tex.Sample(point0, p.xy / 16.0); }
)";

/// Two triangles over clip space, as float4 positions.
std::vector<float> screenQuad() {
    // Six vertices of four floats make 96 bytes, which is what the stride of 16 and draw(6) below
    // count on.
    return {-1, -1, 0.5f, 1, -1, 1, 0.5f, 1, 1, -1, 0.5f, 1, 1, -1, 0.5f, 1, -1, 1, 0.5f, 1, 1, 1, 0.5f, 1};
}

TEST_F(TextureTest, DxtTextureDrawnOneToOneMatchesItsDecodedPixels) {
    const std::pair<HALFORMAT, assetgen::DdsFormat> formats[] = {
        {HALFMT_DXT1, assetgen::DdsFormat::DXT1},
        {HALFMT_DXT3, assetgen::DdsFormat::DXT3},
        {HALFMT_DXT5, assetgen::DdsFormat::DXT5},
    };
    for (const auto& [format, file] : formats) {
        std::string blocks = assetgen::encodeDxt(assetgen::patternImage(kSide, kSide, 4), file);
        // Set before the creation call, which receives this record. Nearest filtering keeps
        // neighbouring texels out of the comparison.
        m_sampler.minFilter = m_sampler.magFilter = HALTFILTER_NEAREST;
        I_Texture* base = TexMan->CreateTextureWithData(blocks.data(), format, 0, m_sampler, kSide, kSide, 1, "dxt", 1);
        auto* texture = static_cast<TTexture_D3D11*>(base);
        ASSERT_NE(texture, nullptr);
        TTexture_D3D11* target = make(HALTEXTURE_2D, 1, kSide, kSide, 1, HALFMT_R8G8B8A8, HALUSAGE_RENDERTARGET);

        gpu::Device& device = *d3d11context.device();
        std::vector<float> corners = screenQuad();
        gpu::BufferDesc desc{static_cast<uint32_t>(corners.size() * sizeof(float)), gpu::Usage::Immutable,
                             gpu::Bind::Vertex, 0};
        {
            // The inner scope ends the hold on the device before stored() below takes the lock for
            // itself.
            auto hold = d3d11context.deviceLock();
            gpu::Context& immediate = d3d11context.immediate();
            immediate.reset();
            immediate.setInputLayout(device.createInputLayout({{"POSITION", 0, gpu::ElementFormat::Float4, 0, 0}}));
            immediate.setVertexBuffer(0, device.createBuffer(desc, corners.data()), 16);
            immediate.setTopology(gpu::Topology::Triangles);
            immediate.setShader(gpu::Stage::Vertex, compiled(gpu::Stage::Vertex, kVertex));
            immediate.setShader(gpu::Stage::Pixel, compiled(gpu::Stage::Pixel, kPixel));
            immediate.setShaderView(gpu::Stage::Pixel, 0, texture->shaderView);
            immediate.setSampler(gpu::Stage::Pixel, 0, texture->sampler);
            gpu::RasterizerDesc raster;
            // With culling off, the winding of the two triangles does not matter. Depth is
            // switched off below because no depth view is bound.
            raster.cull = gpu::Cull::None;
            immediate.setRasterizerState(device.createRasterizerState(raster));
            gpu::DepthStencilDesc noDepth;
            noDepth.depthTest = noDepth.depthWrite = false;
            immediate.setDepthStencilState(device.createDepthStencilState(noDepth));
            std::shared_ptr<gpu::TargetView> colours[] = {target->targetViews[0]};
            immediate.setTargets(colours, nullptr);
            // The viewport equals the target's size, which gives the 1:1 mapping from pixels to
            // texels.
            immediate.setViewport({0, 0, float(kSide), float(kSide), 0, 1});
            immediate.draw(6);
            immediate.reset();
        }
        std::vector<uint8_t> drawn = stored(target);
        // The image reader's decoder writes blue, green, red, alpha.
        std::vector<uint8_t> decoded(kSide * kSide * 4);
        const auto* bytes = reinterpret_cast<const uint8_t*>(blocks.data());
        uint32_t blockBytes = BlockBytes(format);
        // One pass decodes one row of blocks, which is four rows of pixels. For DXT1, with 8-byte
        // blocks, row 1 starts at byte 1 * 4 * 8 = 32 of the input and at byte 1 * 4 * 16 * 4 =
        // 256 of the output.
        for (uint32_t row = 0; row < kSide / 4; ++row) {
            const uint8_t* rowBlocks = bytes + row * (kSide / 4) * blockBytes;
            uint8_t* out = decoded.data() + row * 4 * kSide * 4;
            switch (format) {
            case HALFMT_DXT1:
                DecodeDXT1Row(rowBlocks, kSide / 4, out, kSide * 4, kSide, 4);
                break;
            case HALFMT_DXT3:
                DecodeDXT3Row(rowBlocks, kSide / 4, out, kSide * 4, kSide, 4);
                break;
            default:
                DecodeDXT5Row(rowBlocks, kSide / 4, out, kSide * 4, kSide, 4);
                break;
            }
        }
        // Must hold before the loop, which indexes both buffers by the size of drawn.
        ASSERT_EQ(drawn.size(), decoded.size());
        // Block decoders may round the interpolated DXT5 alpha differently (the format allows it): 2 steps there.
        const int alphaTolerance = format == HALFMT_DXT5 ? 2 : 1;
        for (size_t i = 0; i < drawn.size(); i += 4) {
            for (size_t c = 0; c < 4; ++c) {
                // Maps the red-first target to the blue-first decoder output: channels 0, 1, 2, 3
                // read bytes 2, 1, 0, 3.
                size_t from = c == 3 ? 3 : 2 - c;
                ASSERT_NEAR(drawn[i + c], decoded[i + from], c == 3 ? alphaTolerance : 1) << "format " << format << " pixel " << i / 4
                                                               << " channel " << c;
            }
        }
        release(texture);
        release(target);
    }
}

}  // namespace
}  // namespace corelib::testing
