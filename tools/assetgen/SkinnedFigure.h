#pragma once
/// The sample's animated skinned figure, "$core/3do/figure/": a twelve-bone skeleton (figure.ske) standing
/// on its origin, a looping walk that moves its anchor forward with a time point at each step
/// (figure_walk.ani), a wave of the right arm meant for an upper layer (figure_wave.ani), and its geometry
/// (figure.msh): a box for each part of the body on its bone, with a hook in the right hand.

#include <filesystem>

namespace assetgen {

void makeSkinnedFigure(const std::filesystem::path& output);

}  // namespace assetgen
