#pragma once
/// The device of the queued mesh drawing tests: the static context opened off screen on a small square target
/// over the stock core assets, with the render flags off, the frame's draw buckets and dynamic buffers made and
/// meshes drawn as meshes (not their collision shapes); and the check that a bucket holds a mesh's normals as
/// the queued drawing packs them.

#include "3d/mesh/VertexData.h"
#include "context/ContextHooks.h"
#include "core/Matrix4.h"
#include "frame/DrawBucket.h"

namespace dornel::test {

class MeshDrawDevice {
public:
    /// Opens the device (a creation error fails the test) and the frame's buckets.
    void open(const char16_t* title, int size);
    /// Closes what open made and puts the context's hooks, the path roots and the pass mode back.
    void close();

private:
    corelib::ContextHooks m_savedHooks;
};

/// The bucket holds one vertex for each vertex of the file, each with the file's normal turned by the model
/// matrix and then by the view, packed in three shorts after the position and the colour.
void expectPackedNormals(const corelib::DrawBucket& bucket, const corelib::VertexData& file,
                         const corelib::Matrix4_<float>& model, const corelib::Matrix4_<float>& view);

}  // namespace dornel::test
