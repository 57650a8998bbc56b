#pragma once
/// The stock hierarchical mesh that stands in when a host's `.him` is missing
/// (core/3do/DefaultMesh/hier.him, one box chunk) and the sample's propeller aircraft
/// (core/3do/plane/plane.him): a fuselage with canopy, wings with ailerons, a tailplane with elevators, a
/// fin with rudder, a propeller and a landing gear, each a chunk of its own with two LODs and a collision
/// box, hooks for the propeller, guns, exhaust and pilot, and hinge lines where the control surfaces turn.

#include <filesystem>

namespace assetgen {

void makeHierMeshes(const std::filesystem::path& output);

}  // namespace assetgen
