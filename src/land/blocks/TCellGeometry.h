#pragma once
/// The drawn geometry of a block at one level of detail: the whole block, or one of its 16 sub-blocks.
///
/// The block keeps one whole-block record and 4 x 4 sub-block records. The geometry jobs build them and
/// hand their buffers to the drawing side's `buffers`; releasing a record drops the buffers and marks it
/// unbuilt so that it is built again. A record is queued from the posting of its job to the job's completion.

#include <memory>

namespace land {

/// The device buffers of one built geometry; owned by its record.
class CellGeometryBuffers {
public:
    virtual ~CellGeometryBuffers() = default;
};

struct TCellGeometry {
    static constexpr int kNone = -1;

    int builtLod = kNone;
    float smoothedLod = 0.0f;
    /// A job for builtLod is on the background queue and has not completed.
    bool queued = false;
    std::unique_ptr<CellGeometryBuffers> buffers;

    bool HasGeometry() const { return builtLod != kNone && buffers != nullptr; }
    void Release() {
        buffers.reset();
        builtLod = kNone;
        queued = false;
    }
    /// Takes the source's buffers in place of its own, keeping its levels; the source is left empty and
    /// the record is no longer queued.
    void TakeOver(TCellGeometry& source) {
        source.builtLod = builtLod;
        source.smoothedLod = smoothedLod;
        Release();
        builtLod = source.builtLod;
        smoothedLod = source.smoothedLod;
        buffers = std::move(source.buffers);
        source.builtLod = kNone;
        source.smoothedLod = 0.0f;
    }
};

}  // namespace land
