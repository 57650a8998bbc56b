#pragma once
/// A long visible list of cloud parts of every drawn flavour (plain, flat and animated) over the sixteen cells
/// of the atlas, at scattered heights, angles, sizes, shifts, opacities and fade-in counts, coloured by the
/// frame's light: the sprites of a pass, for the tests and benchmarks that compare a pass with the plain walk.

#include "weather/clouds/CloudPart.h"
#include "weather/clouds/SkyInstance.h"

#include <functional>
#include <memory>
#include <vector>

namespace dornel::test {

struct CloudParts {
    /// n parts; part i has no opacity where `clear(i)`, and every third part is still fading in.
    explicit CloudParts(
        int n, const std::function<bool(int)>& clear = [](int) { return false; });

    std::vector<std::unique_ptr<CloudsMan::CCloudPart>> owned;
    CloudsMan::InstanceList list;
};

}  // namespace dornel::test
