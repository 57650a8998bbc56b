#pragma once
/// What the draw buckets ask of the things they queue: a painter pass (`DrawPass`) and a material with
/// objects pending for the frame (`QueuedMaterial`). The material code implements both; the queue knows
/// nothing else of them.
///
/// A pass is filed in the bucket of its flag, or in bucket 3 when it blends and 0 when it does not
/// (`GetDrawBucket`). `inList` belongs to the queue: it is set while a flush holds the pass in its pass
/// list and cleared by the flush and by every reset. Render thread only.

#include <cstdint>

namespace corelib {

class PersonalParams;

/// Bucket numbers and the pass flags that select them.
enum DrawBucketIndex : int {
    kBucketOpaque = 0,
    kBucketDecal = 1,
    kBucketUnlit = 2,
    kBucketBlended = 3,
    kBucketGui = 4,
    kBucketTemp = 5,
    kBucketLand = 6,
    kDrawBucketCount = 7,
};

/// The vertex format of a pass that takes any.
constexpr int kAnyVertexFormat = 10;

class DrawPass {
public:
    virtual ~DrawPass() = default;

    /// The key "sortval".
    virtual uint32_t sortValue() const = 0;
    /// "$decal" 1, "$unlit" 2, "$gui" 4, "$temp" 5, "$land" 6; 0 when none.
    virtual int bucketFlag() const = 0;
    /// Whether the destination colour factor of target 0 is not ZERO.
    virtual bool blends() const = 0;
    /// Whether the render state writes depth or the colour of target 0.
    virtual bool writesDepthOrColour() const = 0;
    /// The vertex format its shaders expect; kAnyVertexFormat for any.
    virtual int vertexFormat() const = 0;
    /// Whether its shaders draw instances from an instance stream ("USE_INSTANCING").
    virtual bool usesInstancing() const { return false; }
    /// Activates its render state and makes its shader program current.
    virtual void activate() = 0;
    /// Marks the pass's parameter sets changed, so that the next draw commits them again.
    virtual void markParamsChanged() = 0;
    /// Commits the registry's values to the bound shaders just before a draw.
    virtual void commitParams() = 0;

    /// The bucket this pass is filed in.
    int GetDrawBucket() const;

    bool inList = false;
};

class QueuedMaterial {
public:
    virtual ~QueuedMaterial() = default;

    /// The pass of the technique in force (`UseShadowTechnique`, frame/RenderPassMode.h), or null.
    virtual DrawPass* currentPass() = 0;
    /// Binds the material's parameter block to the pass with a mip bias.
    virtual void bindParams(DrawPass& pass, float mipBias) = 0;
    /// Draws every pending object with its instance chain and sets each object's instance count to 0.
    virtual void drawPending() = 0;
    /// Empties the pending objects and their chain heads.
    virtual void clearPending() = 0;
    /// When the material is a sub-image of an atlas: the atlas material, and the scale and offset that take
    /// the material's texture coordinates into the atlas; null otherwise.
    virtual QueuedMaterial* atlasOf(float scale[2], float offset[2]) { return nullptr; }
};

/// Queues a material in the bucket of its current pass; false, nothing queued, without a pass.
bool AddMaterialToDrawBucket(QueuedMaterial* material);

}  // namespace corelib
