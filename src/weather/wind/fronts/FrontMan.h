#pragma once
/// The front manager: every front system the host has activated, in activation order, and the lookups the
/// wind and the clouds make against them. The first system in list order that matches wins a lookup.
/// Each kind of lookup keeps its own cache of the last answer (a point within 50 m, 20 m for the any-front
/// lookup, or the same square and thunder choice); activating or deleting a front empties them all.
///
/// The clouds manager advances the fronts' drift each frame (`AdvanceDrift`) and lends high fronts a cloud
/// set of their own through `SetFrontalSetHost`; a front's drift clock starts at its activation.
///
/// Render thread only.

#include "weather/wind/fronts/FrontDefinition.h"
#include "weather/wind/fronts/FrontSystem.h"

#include <vector>

namespace CloudsMan {
class FrontalSetHost;
}

namespace FrontMan {

/// A front that touches a square.
struct FrontOnSquare {
    int index = -1;
    bool hasOwnSet = false;
};

/// Builds an elliptic front system from the definition and appends it; its entity id. A definition with no
/// geometry, a semi-axis of 0.001 or less, a position, size or wind value that is not a finite number, a
/// type without a generator, more than 64 layers, a cumulus front of a cloud density above 1000, or no clouds
/// loaded warns "QV:Frontal system not activated: <why>" and gives 0, leaving no front behind. Any other
/// values make a front, odd layer counts and negative densities included.
int ActivateElliptic(const FrontDefinition& definition);
void DeleteAllSystems();
bool DeleteSystemByID(int id);

bool FindFrontAtPoint(const float point[3], FrontHit* hit);
bool FindThunderFrontAtPoint(const float point[3], int* index, bool* rain);
bool FindAnyFrontAtPoint(const float point[3], int* index, bool* rain);
/// As `FindFrontAtPoint` for the current camera's position, by nearness to the ellipse (within 15 km).
bool FindFrontNearCamera(FrontHit* hit);
/// The fronts whose ellipse touches the square, in list order.
bool FindFrontsOnSquare(int squareKey, bool thunderOnly, std::vector<FrontOnSquare>* out);

int SystemCount();
CEllipticFrontSystem* SystemAt(int index);

/// Advances every front's drift to the time t in seconds.
void AdvanceDrift(double t);

/// The clouds' frontal cloud sets while clouds exist, null otherwise.
void SetFrontalSetHost(CloudsMan::FrontalSetHost* host);
CloudsMan::FrontalSetHost* GetFrontalSetHost();

}  // namespace FrontMan
