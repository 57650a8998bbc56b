#pragma once
// One device for the graphics tests, HLSL compiled on the spot, and a check that the validation layer said
// nothing during a test.
#include "platform/gpu/Context.h"
#include "platform/gpu/Device.h"
#include "platform/shader/ShaderCompiler.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace dornel::platform::gpu::testing {

class GpuTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    Device& device() { return *device_; }
    Context& context() { return device_->context(); }

    std::shared_ptr<Shader> compile(Stage stage, const std::string& source);
    /// A colour target of the size and format, cleared to zero, bound alone with a full viewport.
    std::shared_ptr<TargetView> target(uint32_t width, uint32_t height, Format format = Format::RGBA8);
    std::shared_ptr<Buffer> vertices(const std::vector<float>& data);
    std::shared_ptr<Buffer> constants(const void* data, uint32_t bytes, Usage usage = Usage::Default);
    /// Binds a position-only layout (float4 POSITION on stream 0) and this vertex shader passing it on.
    void usePositions();
    std::vector<uint8_t> pixels(const TargetView& view);
    std::array<uint8_t, 4> pixel(const TargetView& view, uint32_t x, uint32_t y);
    std::array<float, 4> pixelF(const TargetView& view, uint32_t x, uint32_t y);

    static std::shared_ptr<Device> device_;
    uint64_t messagesBefore_ = 0;
};

/// Two triangles covering clip space from (x0, y0) to (x1, y1), as float4 positions at depth z.
std::vector<float> quad(float x0, float y0, float x1, float y1, float z = 0.5f);

} // namespace dornel::platform::gpu::testing
