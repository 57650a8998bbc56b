#include "3d/skeleton/AnimFixture.h"

#include "sfs/SFS.h"

#include <cstring>

namespace dornel::test {

namespace {
int g_fileCounter = 0;
}

void AnimFixture::TearDown() {
    corelib::Skeleton::ReleaseAllAnimations();
    for (const std::string& name : m_files) {
        SFS_delMemFile(name.c_str());
    }
    m_files.clear();
}

std::string AnimFixture::put(const std::string& extension, const std::string& bytes) {
    const std::string name = "$core/test/anim/f" + std::to_string(++g_fileCounter) + "." + extension;
    void* data = SFS_newMemFile(name.c_str(), nullptr, static_cast<int>(bytes.size()));
    EXPECT_NE(data, nullptr);
    if (data && !bytes.empty()) {
        std::memcpy(data, bytes.data(), bytes.size());
    }
    m_files.push_back(name);
    return name;
}

corelib::Ref<corelib::Skeleton> AnimFixture::skeleton(const std::string& name) {
    corelib::FObj* object = corelib::FObj::Get(name.c_str());
    auto* result = dynamic_cast<corelib::Skeleton*>(object);
    if (!result) {
        corelib::GObj::UnlinkB(object);
    }
    return corelib::Ref<corelib::Skeleton>::adopt(result);
}

corelib::Ref<corelib::SkelAnimation> AnimFixture::animation(const std::string& name) {
    corelib::FObj* object = corelib::FObj::Get(name.c_str());
    auto* result = dynamic_cast<corelib::SkelAnimation*>(object);
    if (!result) {
        corelib::GObj::UnlinkB(object);
    }
    return corelib::Ref<corelib::SkelAnimation>::adopt(result);
}

assetgen::SkeletonWriter AnimFixture::figure() {
    using assetgen::translationTransform;
    assetgen::SkeletonWriter w;
    w.bone("Root", "", assetgen::identityTransform())
        .bone("Spine", "Root", translationTransform(0, 0, 1))
        .bone("Head", "Spine", translationTransform(0, 0, 2))
        .bone("ArmL", "Spine", translationTransform(1, 0, 1.5f))
        .bone("HandL", "ArmL", translationTransform(2, 0, 1.5f));
    return w;
}

assetgen::AnimKey AnimFixture::keyZ(float angle, float x, float y, float z) {
    assetgen::AnimKey key;
    key.quat = {0, 0, std::sin(angle / 2), std::cos(angle / 2)};
    key.pos = {x, y, z};
    return key;
}

}  // namespace dornel::test
