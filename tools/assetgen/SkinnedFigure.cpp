/*
 * Builds a box figure and writes it as a skeleton, two animations and a mesh. Everything is
 * derived from two tables: kBones holds the rest pose in root space, and kBody hangs boxes on
 * those bones by name. The skeleton and the mesh take bone places from kBones as they stand, while
 * animation keys go through restOffset, which makes them relative to the parent. A bone's index in
 * kBones is also its number in the mesh and in the collision blocks, so both depend on the table's
 * order.
 */
#include "SkinnedFigure.h"
#include "AssetFile.h"

#include "writers/AnimationWriter.h"
#include "writers/MeshCollision.h"
#include "writers/MeshWriter.h"
#include "writers/SkeletonWriter.h"

#include <array>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace assetgen {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kWalkMs = 1000;
// Sixteen steps and one closing frame, which repeats the first pose so that the loop joins;
// sixteen steps in 1000 ms agree with the fps(16) set in walk().
constexpr int kWalkFrames = 17;
// Near what the legs cover: 0.85 from hip to foot, swung 25 degrees each way, spans about 0.72 a
// step, or 1.44 over two steps. Changing the swing or the leg length without this makes the feet
// slide.
constexpr float kStride = 1.4f;
constexpr float kLegSwing = 25.0f * kPi / 180.0f;
constexpr float kArmSwing = 20.0f * kPi / 180.0f;
constexpr int kWaveMs = 1500;
// Twelve steps of 125 ms. The hand's sine turns a quarter period a frame, so the frames fall on
// its zeros and peaks.
constexpr int kWaveFrames = 13;
constexpr int kLeftStep = 1;
constexpr int kRightStep = 2;

// Parents are named, not indexed, and stand before their children in kBones. The rest pose has
// places but no rotations.
struct FigureBone {
    const char* name;
    const char* parent;
    std::array<float, 3> at;  // root-space origin
};

// Standing on the origin, facing +y, z up.
constexpr FigureBone kBones[] = {
    {"Root", "", {0, 0, 0}},          {"Pelvis", "Root", {0, 0, 1.0f}},     {"Spine", "Pelvis", {0, 0, 1.3f}},
    {"Head", "Spine", {0, 0, 1.72f}}, {"ArmL", "Spine", {0.24f, 0, 1.5f}},  {"HandL", "ArmL", {0.62f, 0, 1.5f}},
    {"ArmR", "Spine", {-0.24f, 0, 1.5f}}, {"HandR", "ArmR", {-0.62f, 0, 1.5f}}, {"LegL", "Pelvis", {0.12f, 0, 0.95f}},
    {"FootL", "LegL", {0.12f, 0, 0.1f}}, {"LegR", "Pelvis", {-0.12f, 0, 0.95f}}, {"FootR", "LegR", {-0.12f, 0, 0.1f}},
};

// An unknown name yields the first entry, Root, without any error, so a misspelt name shows up as
// a track at Root's offset.
const FigureBone& bone(const std::string& name) {
    for (const FigureBone& b : kBones) {
        if (name == b.name) {
            return b;
        }
    }
    return kBones[0];
}

/// The rest offset of a bone from its parent.
std::array<float, 3> restOffset(const FigureBone& b) {
    if (b.parent[0] == '\0') {
        return b.at;
    }
    // Plain subtraction is enough because no bone is rotated at rest: HandL at x 0.62 under ArmL
    // at 0.24 gives 0.38.
    const FigureBone& p = bone(b.parent);
    return {b.at[0] - p.at[0], b.at[1] - p.at[1], b.at[2] - p.at[2]};
}

/// A key at the bone's rest offset (plus lift on z), turned by angle about the axis (x or y).
AnimKey key(const FigureBone& b, char axis, float angle, float lift = 0.0f) {
    AnimKey k;
    const float s = std::sin(angle / 2);
    // A unit quaternion holds the sine and cosine of half the angle. An axis other than x or y
    // would drop the sine and leave it short of unit length.
    k.quat = {axis == 'x' ? s : 0.0f, axis == 'y' ? s : 0.0f, 0.0f, std::cos(angle / 2)};
    const std::array<float, 3> offset = restOffset(b);
    k.pos = {offset[0], offset[1], offset[2] + lift};
    return k;
}

std::string skeleton() {
    SkeletonWriter w;
    for (const FigureBone& b : kBones) {
        w.bone(b.name, b.parent, translationTransform(b.at[0], b.at[1], b.at[2]));
    }
    return w.text();
}

// Needs at least two frames, as it divides by frames - 1. Whole-number division truncates: the
// walk's frame 1 falls at 62 ms, not 62.5, but the last frame lands exactly on length.
std::vector<int> frameTimes(int frames, int length) {
    std::vector<int> times;
    for (int f = 0; f < frames; ++f) {
        times.push_back(f * length / (frames - 1));
    }
    return times;
}

/// Legs and arms swing in opposite phase; the pelvis bobs twice a cycle; the anchor walks forward.
std::string walk() {
    AnimationWriter w;
    w.name("walk").timeIn(200).timeOut(200).fps(16).frameTimes(frameTimes(kWalkFrames, kWalkMs));
    struct Swing {
        const char* name;
        float amplitude;
    };
    std::vector<AnimKey> pelvis, anchor;
    // The signs set the gait: left and right oppose each other, and each arm opposes the leg on
    // its own side.
    const Swing swings[] = {{"LegL", kLegSwing}, {"LegR", -kLegSwing}, {"ArmL", -kArmSwing}, {"ArmR", kArmSwing}};
    std::vector<std::vector<AnimKey>> tracks(std::size(swings));
    for (int f = 0; f < kWalkFrames; ++f) {
        const float phase = 2 * kPi * static_cast<float>(f) / (kWalkFrames - 1);
        // The cosine runs at twice the phase, so the pelvis is 0.03 up at 0, 500 and 1000 ms and
        // 0.03 down at 250 and 750 ms, when the legs are furthest apart.
        pelvis.push_back(key(bone("Pelvis"), 'x', 0.0f, 0.03f * std::cos(2 * phase)));
        for (size_t i = 0; i < std::size(swings); ++i) {
            tracks[i].push_back(key(bone(swings[i].name), 'x', swings[i].amplitude * std::sin(phase)));
        }
        AnimKey a;
        a.pos = {0, kStride * static_cast<float>(f) / (kWalkFrames - 1), 0};
        anchor.push_back(a);
    }
    w.bone("Pelvis", pelvis);
    for (size_t i = 0; i < std::size(swings); ++i) {
        w.bone(swings[i].name, tracks[i]);
    }
    // The steps fall where the sine peaks. At 250 ms LegL is turned by its full +25 degrees, which
    // carries a hanging leg towards +y, the way the figure faces; at 750 ms the same holds for
    // LegR.
    w.anchor(anchor).timePoint(kLeftStep, kWalkMs / 4).timePoint(kRightStep, 3 * kWalkMs / 4);
    return w.text();
}

/// The right arm rises sideways, the hand waves three times, the arm comes down.
std::string wave() {
    AnimationWriter w;
    w.name("wave").timeIn(150).timeOut(150).frameTimes(frameTimes(kWaveFrames, kWaveMs));
    std::vector<AnimKey> arm, hand;
    for (int f = 0; f < kWaveFrames; ++f) {
        const float u = static_cast<float>(f) / (kWaveFrames - 1);
        // Half a sine over the clip, from rest to 81 degrees at the middle and back to rest, so
        // the clip begins and ends in the rest pose.
        const float raise = std::sin(kPi * u) * 0.9f * kPi / 2;
        arm.push_back(key(bone("ArmR"), 'y', raise));
        // The second sine fades the waving in and out with the arm: frame 1 reaches only 0.13
        // radians, while frames 5 and 7 reach about 0.48 to either side.
        hand.push_back(key(bone("HandR"), 'y', 0.5f * std::sin(6 * kPi * u) * std::sin(kPi * u)));
    }
    w.bone("ArmR", arm).bone("HandR", hand);
    return w.text();
}

/// One box of the body, hanging on a bone, in the root frame of the rest pose.
struct BodyPart {
    const char* bone;
    std::array<float, 3> lo;
    std::array<float, 3> hi;
};

constexpr BodyPart kBody[] = {
    {"Pelvis", {-0.18f, -0.1f, 0.9f}, {0.18f, 0.1f, 1.05f}},   {"Spine", {-0.2f, -0.11f, 1.05f}, {0.2f, 0.11f, 1.55f}},
    {"Head", {-0.1f, -0.11f, 1.58f}, {0.1f, 0.11f, 1.82f}},    {"ArmL", {0.22f, -0.05f, 1.45f}, {0.6f, 0.05f, 1.55f}},
    {"HandL", {0.6f, -0.04f, 1.46f}, {0.72f, 0.04f, 1.54f}},   {"ArmR", {-0.6f, -0.05f, 1.45f}, {-0.22f, 0.05f, 1.55f}},
    {"HandR", {-0.72f, -0.04f, 1.46f}, {-0.6f, 0.04f, 1.54f}}, {"LegL", {0.05f, -0.07f, 0.12f}, {0.19f, 0.07f, 0.92f}},
    {"FootL", {0.05f, -0.07f, 0.0f}, {0.19f, 0.2f, 0.1f}},     {"LegR", {-0.19f, -0.07f, 0.12f}, {-0.05f, 0.07f, 0.92f}},
    {"FootR", {-0.19f, -0.07f, 0.0f}, {-0.05f, 0.2f, 0.1f}},
};

/// Collision boxes for the trunk and the head, each in its bone's frame.
std::vector<SectSection> collision() {
    std::vector<CollisionBlockData> blocks;
    for (const char* name : {"Spine", "Head"}) {
        for (size_t i = 0; i < std::size(kBones); ++i) {
            if (std::string(kBones[i].name) != name) {
                continue;
            }
            for (const BodyPart& part : kBody) {
                if (std::string(part.bone) != name) {
                    continue;
                }
                const FigureBone& b = kBones[i];
                // Boxes are given in root space, so the bone's origin is taken off. The Spine box
                // runs from 1.05 to 1.55 in z, centre 1.3, which is the bone's own height and
                // leaves 0; the Head's centre comes to -0.02.
                const CollisionPoint centre = {(part.lo[0] + part.hi[0]) / 2 - b.at[0], (part.lo[1] + part.hi[1]) / 2 - b.at[1],
                                               (part.lo[2] + part.hi[2]) / 2 - b.at[2]};
                const CollisionPoint half = {(part.hi[0] - part.lo[0]) / 2, (part.hi[1] - part.lo[1]) / 2,
                                             (part.hi[2] - part.lo[2]) / 2};
                CollisionBlockData block;
                block.parentBone = static_cast<int>(i);
                block.parts.push_back(collisionBox(centre, half, name));
                blocks.push_back(block);
            }
        }
    }
    SectFileWriter out;
    writeCollisionSections(out, blocks);
    return out.sections();
}

/// The figure's geometry: a box for each part of the body, each following its one bone; one hook in the
/// right hand.
std::string mesh() {
    MeshDescription m;
    m.framesType = "Single";
    m.lods.resize(1);
    m.lods[0].farDistance = 300.0f;
    m.lods[0].materials = {{"figure"}};
    for (const FigureBone& b : kBones) {
        m.bones.push_back(b.name);
        m.boneTransforms.push_back(translationTransform(b.at[0], b.at[1], b.at[2]));
    }
    for (const BodyPart& part : kBody) {
        MeshGroup g = MeshWriter::box(part.lo, part.hi, 0);
        for (size_t i = 0; i < std::size(kBones); ++i) {
            if (std::string(kBones[i].name) == part.bone) {
                // The index is valid as a bone number because m.bones was filled from kBones in
                // the same order above.
                g.bones = {static_cast<int>(i)};
            }
        }
        m.lods[0].groups.push_back(g);
    }
    m.hooks.push_back({"grip", "HandR", {1, 0, 0, 0, 1, 0, 0, 0, 1, -0.68f, 0, 1.5f}});
    m.extraSections = collision();
    return MeshWriter::text(m);
}

}  // namespace

void makeSkinnedFigure(const std::filesystem::path& output) {
    const std::filesystem::path folder = output / "core" / "3do" / "figure";
    save(folder / "figure.ske", skeleton());
    save(folder / "figure_walk.ani", walk());
    save(folder / "figure_wave.ani", wave());
    save(folder / "figure.msh", mesh());
}

}  // namespace assetgen
