#pragma once
/// Skeleton and animation files in memory for the tests of the skeletal pipeline: each file gets a name of
/// its own, so the shared file objects of one test never meet those of another. The bindings that keep
/// skeletons alive are released and the files removed when the fixture ends.

#include "3d/skeleton/SkelAnimation.h"
#include "3d/skeleton/Skeleton.h"
#include "core/Ref.h"
#include "writers/AnimationWriter.h"
#include "writers/SkeletonWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace dornel::test {

class AnimFixture : public ::testing::Test {
protected:
    void TearDown() override;

    /// Stores bytes as a memory file with a fresh name of that extension; answers the name.
    std::string put(const std::string& extension, const std::string& bytes);

    /// The loaded skeleton or animation of a file (empty when it failed to load).
    corelib::Ref<corelib::Skeleton> skeleton(const std::string& name);
    corelib::Ref<corelib::SkelAnimation> animation(const std::string& name);

    /// A five-bone figure: Root (identity), Spine (0, 0, 1) under it, Head (0, 0, 2) and ArmL (1, 0, 1.5)
    /// under Spine, HandL (2, 0, 1.5) under ArmL; all without rotation.
    static assetgen::SkeletonWriter figure();

    /// A key rotating by angle radians about z, at position (x, y, z).
    static assetgen::AnimKey keyZ(float angle, float x, float y, float z);

private:
    std::vector<std::string> m_files;
};

inline float quatAngleZ(const corelib::Quat4_<float>& q) {
    return 2.0f * std::atan2(q.z, q.w);
}

}  // namespace dornel::test
