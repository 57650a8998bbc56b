#pragma once
/// The full-screen quad of the post-processing passes: two triangles (0, 1, 2) and (0, 2, 3) over clip
/// space, four floats of position and two of texture coordinate a vertex, (0, 0) at the top-left corner.
/// Its buffers are device resources (priority 50): released with the device, made again on restore.
/// One global instance, made by `GetOrCreate`. Render thread only.

#include "context/DeviceResources.h"

#include <cstdint>
#include <memory>

namespace dornel::platform::gpu {
class Buffer;
}

namespace corelib {

class DrawPass;

class Quad : public accessorContext {
public:
    static constexpr int kPriority = 50;
    static constexpr uint32_t kStride = 24;
    static constexpr uint32_t kIndexCount = 6;
    static constexpr int kVertexFormat = 1;

    Quad();
    ~Quad() override;

    /// Releases any old buffers and makes both with their data; false without a device.
    bool Restore();
    /// Gives both buffers back.
    void Release();
    bool exists() const { return m_vb != nullptr; }

    /// Draws the quad with the shader already bound; activates the state of the pass first when given.
    void Draw(DrawPass* state);

    /// The global quad, made when missing.
    static Quad& GetOrCreate();
    /// The global quad, or null.
    static Quad* Get();
    /// Deletes the global quad (unload).
    static void Destroy();

private:
    std::shared_ptr<dornel::platform::gpu::Buffer> m_vb;  ///< "Quad::vb"
    std::shared_ptr<dornel::platform::gpu::Buffer> m_ib;  ///< "Quad::ib"
};

}  // namespace corelib
