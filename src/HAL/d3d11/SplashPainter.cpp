/*
 * Draws start-up images on the render manager's shared quad with a small shader program of its
 * own. begin builds the program and three fixed pipeline states, loadImage hands out textures as
 * untyped pointers, draw may then run once per image, and end releases the program, the states and
 * the texture references. m_program links these steps: while it is null, draw returns at once, so
 * a begin that found no device or shader manager turns later draws into no-ops.
 */
#include "HAL/d3d11/SplashPainter.h"

#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/TextureManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "HAL/d3d11/VertexDeclaration.h"
#include "context/D3D11context.h"
#include "core/Error.h"
#include "platform/gpu/Context.h"
#include "platform/gpu/Device.h"
#include "render/ShaderParamTypes.h"
#include "render/TRenderManager.h"

#include <memory>
#include <mutex>

namespace corelib {
namespace {

namespace gpu = dornel::platform::gpu;

constexpr int kVertexStage = 0;
constexpr int kPixelStage = 1;
constexpr int kSplashProgramKind = 4;
constexpr uint32_t kTriangleStrip = 5;
constexpr VertexShaderDecl kOwnFormat = static_cast<VertexShaderDecl>(10);
constexpr const char* kProgramName = "SplashScreen";
constexpr const char* kImageVertexShader = "$core/shaders/SplashScreen_vp";
constexpr const char* kPlainVertexShader = "$core/shaders/null_vp";
constexpr const char* kPixelShader = "$core/shaders/null_fp";
constexpr const char* kTexturing = "-DTEXTURING";

// A null program yields a null stage, which setFloat4 and setImage both accept.
halShader2* stageOf(halShaderProgram2* program, int stage) { return program ? program->shaders[stage] : nullptr; }

/// Sets a float4 of the vertex shader when it has one of that name (any case).
void setFloat4(halShader2* shader, const char* name, const float value[4]) {
    // The lookup comes first because the program's vertex shader varies, and one without this
    // parameter is left alone.
    if (shader && shader->FindParameter(name, SPT_FLOAT4)) {
        shader->SetParameter(name, SPT_FLOAT4, value, 0);
    }
}

/// The image on "Tex", sampler and view, only when the pixel shader samples "Tex".
void setImage(halShader2* shader, void* texture) {
    if (!shader || !texture || !shader->FindParameter("Tex", SPT_SAMPLER)) {
        return;
    }
    // The sampler and the view are two parameters that share the name "Tex" and differ by type;
    // both take the same texture pointer.
    shader->SetParameter("Tex", SPT_SAMPLER, texture, 0);
    if (shader->FindParameter("Tex", SPT_RESOURCEVIEW)) {
        shader->SetParameter("Tex", SPT_RESOURCEVIEW, texture, 0);
    }
}

class SplashPainter final : public I_SplashPainter {
public:
    void begin(bool textured) override {
        // Cleared before the early return, so draw cannot use a program from an earlier run when
        // this one fails.
        m_program = nullptr;
        if (!g_ShaderManager || !d3d11context.device()) {
            return;
        }
        // The two modes differ only in the vertex stage; the pixel shader and its define are the
        // same for both.
        halShader2* vertex = g_ShaderManager->createShader(textured ? kImageVertexShader : kPlainVertexShader,
                                                           kVertexStage, textured ? "" : kTexturing, 1);
        halShader2* pixel = g_ShaderManager->createShader(kPixelShader, kPixelStage, kTexturing, 1);
        m_program = g_ShaderManager->AddProgram(kProgramName, vertex, pixel, nullptr, nullptr, nullptr, nullptr,
                                                kSplashProgramKind);
        g_ShaderManager->setProgram(m_program);
        makeStates();
    }

    // width and height must not be null; they are written only when a texture is returned, so on a
    // null result the caller's values are unchanged.
    void* loadImage(const char* path, int* width, int* height) override {
        if (!TexMan || !path) {
            return nullptr;
        }
        HALTexSamplerState sampler;
        sampler.address = HALTADDRESS_CLAMP;
        sampler.magFilter = sampler.minFilter = HALTFILTER_LINEAR;
        sampler.mipFilter = HALTMIPFILTER_LINEAR;
        sampler.maxAnisotropy = 1.0f;
        I_Texture* texture = nullptr;
        // Only a thrown const char* is handled here; an exception of another type passes to the
        // caller.
        try {
            texture = TexMan->LoadTextureFile(path, sampler, true, nullptr);
        } catch (const char*) {
            return nullptr;  // the loader has written its line; the image is skipped
        }
        if (!texture) {
            return nullptr;
        }
        *width = static_cast<int>(texture->GetWidth());
        *height = static_cast<int>(texture->GetHeight());
        // Converted to void* from an I_Texture*, and end casts it back to exactly that type.
        // Returning a pointer to a derived class instead could break that cast.
        return texture;
    }

    // Fills in the parameters of m_program but does not make it current; that was done by
    // setProgram in begin. A null texture is allowed and leaves the image parameters alone.
    void draw(const float bias[4], const float offset[4], void* texture) override {
        I_VertexBuffer* quad = GetRenderManager().sharedQuad().getVertexBuffer();
        if (!m_program || !VAMan || !quad || !d3d11context.device()) {
            return;
        }
        halShader2* vertex = stageOf(m_program, kVertexStage);
        setFloat4(vertex, "bias", bias);
        setFloat4(vertex, "offset", offset);
        setImage(stageOf(m_program, kPixelStage), texture);
        g_VDManager.SetDecl(VBF_POS4);
        VAMan->SetStreamSource(0, quad, 0, TRenderManager::kQuadStride, kOwnFormat);
        VAMan->SetPrimitiveType(kTriangleStrip);
        // When binding fails, neither the states nor the draw are issued.
        if (!BindCurrentProgram()) {
            return;
        }
        {
            // The inner scope holds the device lock over the three state calls, so they reach the
            // immediate context together, and gives it up before Draw.
            std::unique_lock<std::recursive_mutex> hold = d3d11context.deviceLock();
            gpu::Context& immediate = d3d11context.immediate();
            immediate.setRasterizerState(m_raster);
            immediate.setDepthStencilState(m_depthOff);
            immediate.setBlendState(m_opaque);
        }
        VAMan->Draw(TRenderManager::kQuadVertices, 0);
    }

    // textures must hold at least count entries, as returned by loadImage; null entries are
    // skipped. Without a texture manager the references are not touched.
    void end(void* const* textures, int count) override {
        ReleaseShaderProgram(m_program);
        m_program = nullptr;
        if (TexMan) {
            // The counts are changed under the texture manager's lock, since they are shared with
            // its other users.
            std::lock_guard<std::recursive_mutex> hold(TextureManagerLock());
            for (int i = 0; i < count; ++i) {
                // The test for a positive count keeps it from dropping below zero. Nothing is
                // deleted here, even when it reaches zero.
                if (auto* texture = static_cast<I_Texture*>(textures[i]); texture && texture->refCount > 0) {
                    --texture->refCount;  // the manager keeps it
                }
            }
        }
        // Drops only the painter's own shared references.
        m_raster.reset();
        m_depthOff.reset();
        m_opaque.reset();
    }

private:
    // The device pointer is used unchecked, so this may be called only after begin has tested it.
    void makeStates() {
        gpu::Device& device = *d3d11context.device();
        gpu::RasterizerDesc raster;
        raster.cull = gpu::Cull::None;
        m_raster = device.createRasterizerState(raster);
        gpu::DepthStencilDesc off;
        // With test and write both off, the quad is neither hidden by the depth buffer nor changes
        // it.
        off.depthTest = false;
        off.depthWrite = false;
        m_depthOff = device.createDepthStencilState(off);
        m_opaque = device.createBlendState(gpu::BlendDesc{});
    }

    // Set by begin and cleared by end; draw relies on the three states below having been made in
    // the same begin.
    halShaderProgram2* m_program = nullptr;
    std::shared_ptr<gpu::RasterizerState> m_raster;
    std::shared_ptr<gpu::DepthStencilState> m_depthOff;
    std::shared_ptr<gpu::BlendState> m_opaque;
};

}  // namespace

I_SplashPainter& splashPainter() {
    // Built on the first call and kept until the program exits, so the reference stays valid
    // between frames.
    static SplashPainter painter;
    return painter;
}

}  // namespace corelib
