/*
 * Collects bones through chained setters; sections() turns that state into a SectFileWriter, from
 * which both the text and the binary form are made. It starts a fresh writer on each call, so it
 * can be called repeatedly as bones are added.
 */
#include "writers/SkeletonWriter.h"

#include <cmath>

namespace assetgen {

Transform12 identityTransform() {
    return {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
}

Transform12 translationTransform(float x, float y, float z) {
    return {1, 0, 0, 0, 1, 0, 0, 0, 1, x, y, z};
}

Transform12 rotationZTransform(float angleRadians, float x, float y, float z) {
    const float c = std::cos(angleRadians);
    const float s = std::sin(angleRadians);
    return {c, s, 0, -s, c, 0, 0, 0, 1, x, y, z};
}

SkeletonWriter& SkeletonWriter::bone(std::string name, std::string parent, const Transform12& toRoot) {
    m_bones.push_back({std::move(name), std::move(parent), toRoot});
    return *this;
}

SkeletonWriter& SkeletonWriter::countInCommon(bool inCommon) {
    m_countInCommon = inCommon;
    return *this;
}

SkeletonWriter& SkeletonWriter::declaredCount(int count) {
    m_declaredCount = count;
    return *this;
}

SectFileWriter SkeletonWriter::sections() const {
    SectFileWriter out;
    // Zero is a real override: declaredCount(0) writes 0 even when bones were added, and only a
    // negative value falls back to the number of bones.
    const int count = m_declaredCount >= 0 ? m_declaredCount : static_cast<int>(m_bones.size());
    out.section(m_countInCommon ? "[Common]" : "[General]");
    out.element("NumBones", {SectItem::f32(static_cast<float>(count))});
    for (size_t i = 0; i < m_bones.size(); ++i) {
        const SkeletonBone& b = m_bones[i];
        out.section("[Bone" + std::to_string(i) + "]");
        out.element("Name", {SectItem::str(b.name)});
        // The test goes by position, so a parent name given to the first bone is not written.
        if (i > 0) {
            out.element("Parent", {SectItem::str(b.parent)});
        }
        std::vector<SectItem> numbers;
        for (float v : b.toRoot) {
            numbers.push_back(SectItem::f32(v));
        }
        out.element("TMtoRoot", numbers);
    }
    return out;
}

}  // namespace assetgen
