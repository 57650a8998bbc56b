#pragma once
/// The wind that particle nodes and cords drift with: the weather's wind at a point when the weather has
/// installed its query, each component held within +-20 m/s, else the host's global wind of the effects
/// (`TEffect3D::_globalWind`). It is computed at most once a frame, at the first point asked that frame,
/// and that value serves every effect of the frame. Render thread only.

#include "core/Vector3.h"

namespace corelib {

class EmitterWind {
public:
    static constexpr float kMaxComponent = 20.0f;
    /// The weather's wind at a point; false when it has none to give.
    using Query = bool (*)(const Vector3<double>& point, Vector3<float>& out);

    /// Installs (or, with null, removes) the weather's query.
    static void setQuery(Query query);
    /// The frame's wind, computed at p when the frame has none yet.
    static Vector3<float> at(const Vector3<double>& p);
    /// Forgets the frame's value (the next call computes it again).
    static void invalidate();
};

}  // namespace corelib
