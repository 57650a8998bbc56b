/*
 * Lets a test draw with its own HLSL on the static context's device, which must already exist.
 * compileShader makes the shaders, and usePlainShaders binds them together with the states from
 * setPlainStates and a default blend state. The bindings stay in place afterwards, as nothing here
 * restores the previous ones.
 */
#include "support/PlainDraw.h"

#include "context/D3D11context.h"
#include "platform/gpu/Context.h"
#include "platform/gpu/Device.h"
#include "platform/shader/ShaderCompiler.h"

#include <stdexcept>

namespace dornel::test {

namespace gpu = platform::gpu;

std::shared_ptr<gpu::Shader> compileShader(gpu::Stage stage, const std::string& source, const std::string& name) {
    platform::shader::ShaderCompiler compiler;
    // The cast relies on both Stage enums numbering their stages alike.
    auto result = compiler.compile(source, name, platform::shader::Stage(int(stage)));
    if (!result.ok) {
        throw std::runtime_error(name + ": " + result.messages);
    }
    return corelib::d3d11context.device()->createShader(result.code);
}

void setPlainStates() {
    gpu::Device& device = *corelib::d3d11context.device();
    gpu::Context& immediate = corelib::d3d11context.immediate();
    gpu::RasterizerDesc raster;
    raster.cull = gpu::Cull::None;
    gpu::DepthStencilDesc depth;
    depth.depthTest = false;
    depth.depthWrite = false;
    auto hold = immediate.lock();
    immediate.setRasterizerState(device.createRasterizerState(raster));
    immediate.setDepthStencilState(device.createDepthStencilState(depth));
}

void usePlainShaders(std::shared_ptr<gpu::Shader> vertex, std::shared_ptr<gpu::Shader> pixel) {
    gpu::Context& immediate = corelib::d3d11context.immediate();
    auto hold = immediate.lock();
    immediate.setShader(gpu::Stage::Vertex, std::move(vertex));
    immediate.setShader(gpu::Stage::Pixel, std::move(pixel));
    // setPlainStates locks the immediate context again while hold is alive, so the lock has to be
    // re-entrant on one thread.
    setPlainStates();
    immediate.setBlendState(corelib::d3d11context.device()->createBlendState(gpu::BlendDesc{}));
}

}  // namespace dornel::test
