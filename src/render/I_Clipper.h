#pragma once
/// What a drawable object asks before it draws: can its bounding sphere, thick segment or box be seen? The
/// camera answers for the main pass, a `ViewClip` for the shadow and mirror passes. Points called relative
/// are relative to the current camera's virtual origin; world points are absolute. Render thread only.

namespace corelib {

/// Result of the box tests.
enum ClipResult : int { kClipOutside = 0, kClipInside = 1, kClipCrossing = 2 };

class I_Clipper {
public:
    constexpr I_Clipper() = default;
    I_Clipper(const I_Clipper&) = default;
    I_Clipper& operator=(const I_Clipper&) = default;

    /// Sphere with a world-space centre.
    virtual bool IsSphereVisible(const float center[3], float radius) const = 0;
    /// Sphere with its centre relative to the virtual origin.
    virtual bool IsSphereVisibleRel(const float center[3], float radius) const = 0;
    /// Segment a-b thickened by radius, ends relative to the virtual origin.
    virtual bool IsSegmentVisible(const float a[3], const float b[3], float radius) const = 0;
    /// Box given by world-space corners.
    virtual ClipResult ClipBoxD(const float min[3], const float max[3]) const = 0;
    /// Box given by corners relative to the virtual origin.
    virtual ClipResult ClipBox(const float min[3], const float max[3]) const = 0;

protected:
    ~I_Clipper() = default;
};

}  // namespace corelib
