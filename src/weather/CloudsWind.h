#pragma once
/// What the wind and the fronts need of the clouds, as narrow interfaces that the clouds manager implements.
///
/// - `ShadeSource`: the clouds' cell grid, which counts how much cloud lies above a point (0 where a square
///   has no grid).
/// - `CCloudsWind`: cloud height, layer thickness, the cell grid and the drift of the cloud field. The clouds
///   manager hands it to the wind manager while it exists (`WindMan::SetCloudsWind`) and takes it back
///   (null) when it is destroyed; nobody else keeps the grid, so nothing reads a freed one.
/// - `FrontalSetHost`: the frontal cloud sets of high fronts: taken by a front at its activation, released
///   (with whatever is queued for it) when the front is deleted, and asked for its cell grid.

namespace CloudsMan {

class ShadeSource {
public:
    virtual ~ShadeSource() = default;
    /// Cell value under (x, y), 0 when the point's square has no grid.
    virtual int shadeAt(float x, float y) = 0;
    /// Sum of the cell values around (x, y).
    virtual int shadeAround(float x, float y) = 0;
};

class CCloudsWind {
public:
    virtual ~CCloudsWind() = default;
    /// Metres.
    virtual float cloudHeight() = 0;
    /// Thickness of the cloud layer of the current type, metres.
    virtual float layerThickness() = 0;
    /// The cell grid, or null.
    virtual ShadeSource* cellGrid() = 0;
    /// Accumulated drift of the field with the wind, metres.
    virtual float baseShiftX() = 0;
    virtual float baseShiftY() = 0;
};

class FrontalSetHost {
public:
    virtual ~FrontalSetHost() = default;
    /// A free frontal cloud set bound to the front's id, or -1 when none can be given.
    virtual int takeFrontalSet(int frontId) = 0;
    /// Gives the set back and drops its queued work.
    virtual void releaseFrontalSet(int set) = 0;
    /// The set's cell grid, or null.
    virtual ShadeSource* frontalSetGrid(int set) = 0;
};

}  // namespace CloudsMan
