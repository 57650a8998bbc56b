#include "HierMeshes.h"
#include "AssetFile.h"

#include "writers/HimWriter.h"
#include "writers/ImageWriters.h"
#include "writers/MeshCollision.h"
#include "writers/MeshWriter.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace assetgen {

namespace {

using Box = std::pair<std::array<float, 3>, std::array<float, 3>>;

constexpr float kNearLod = 250.0f;
constexpr float kFarLod = 3000.0f;
// Indices into a LOD's material list; they hold because partMesh adds the plane material first and
// glass second.
constexpr int kSkinMaterial = 0;
constexpr int kGlassMaterial = 1;

/// Several boxes as one face group.
MeshGroup boxes(const std::vector<Box>& list, int material) {
    MeshGroup group;
    group.material = material;
    for (const Box& b : list) {
        MeshGroup one = MeshWriter::box(b.first, b.second, material);
        // Each box numbers its vertices from 0, so its faces must be shifted by the vertices
        // already in the group. The count is taken before the insert: after it, the faces would
        // point past their own box.
        const int base = static_cast<int>(group.vertices.size());
        group.vertices.insert(group.vertices.end(), one.vertices.begin(), one.vertices.end());
        group.uv.insert(group.uv.end(), one.uv.begin(), one.uv.end());
        for (const auto& f : one.faces) {
            group.faces.push_back({f[0] + base, f[1] + base, f[2] + base});
        }
    }
    return group;
}

/// The box that holds every box of the list.
Box bounds(const std::vector<Box>& list) {
    // Starts from the first box, so the list must not be empty.
    Box all = list.front();
    for (const Box& b : list) {
        for (int k = 0; k < 3; ++k) {
            all.first[k] = std::min(all.first[k], b.first[k]);
            all.second[k] = std::max(all.second[k], b.second[k]);
        }
    }
    return all;
}

// Boxes and hooks are given relative to the part's own origin, which its node places on the
// parent. Skin must hold at least one box, as the coarse LOD and the collision box are its bounds;
// glass may stay empty.
struct PartShape {
    std::vector<Box> skin;
    std::vector<Box> glass;
    std::vector<MeshHook> hooks;
    bool collides = true;
};

/// Two LODs (the boxes, then their bounds) and a collision box of the bounds named after the part.
MeshDescription partMesh(const PartShape& shape, const std::string& name) {
    MeshDescription mesh;
    mesh.lods.resize(2);
    MeshLod& fine = mesh.lods[0];
    fine.farDistance = kNearLod;
    fine.materials = {{"plane"}};
    fine.groups.push_back(boxes(shape.skin, kSkinMaterial));
    // Without glass the LOD keeps a single material and a single group.
    if (!shape.glass.empty()) {
        fine.materials.push_back({"glass"});
        fine.groups.push_back(boxes(shape.glass, kGlassMaterial));
    }
    MeshLod& coarse = mesh.lods[1];
    coarse.farDistance = kFarLod;
    coarse.materials = {{"plane"}};
    // The far LOD and the collision below use the bounds of the skin alone, so the canopy adds
    // nothing to either.
    coarse.groups.push_back(boxes({bounds(shape.skin)}, kSkinMaterial));
    mesh.hooks = shape.hooks;
    if (shape.collides) {
        const Box b = bounds(shape.skin);
        CollisionBlockData block;
        const CollisionPoint centre{(b.first[0] + b.second[0]) / 2, (b.first[1] + b.second[1]) / 2,
                                    (b.first[2] + b.second[2]) / 2};
        const CollisionPoint half{(b.second[0] - b.first[0]) / 2, (b.second[1] - b.first[1]) / 2,
                                  (b.second[2] - b.first[2]) / 2};
        block.parts.push_back(collisionBox(centre, half, name));
        SectFileWriter collision;
        writeCollisionSections(collision, {block});
        mesh.extraSections = collision.sections();
    }
    return mesh;
}

MeshHook hook(const std::string& name, float x, float y, float z) {
    // Nine numbers of an unturned orientation, then the position.
    return {name, "<BASE>", {1, 0, 0, 0, 1, 0, 0, 0, 1, x, y, z}};
}

/// The left-hand shape mirrored to the right (y negated).
std::vector<Box> mirrored(const std::vector<Box>& left) {
    std::vector<Box> right;
    for (const Box& b : left) {
        // Negating y swaps which end is lower, so the two y values also change places to keep the
        // low corner first: 0 to 3.5 becomes -3.5 to 0.
        right.push_back({{b.first[0], -b.second[1], b.first[2]}, {b.second[0], -b.first[1], b.second[2]}});
    }
    return right;
}

// The node's place in the tree: at is the offset from the parent's origin, so offsets add up along
// the chain.
struct Part {
    std::string node;
    std::string parent;
    PartShape shape;
    std::array<float, 3> at;
    bool hidden = false;
};

std::vector<Part> aircraftParts() {
    // Left-hand shapes start at the root, y = 0, and reach outward. With the offsets in the table
    // below, the left wing tip lies at y = 0.5 + 3.5 + 2.4 = 6.4, inside the radius of 8 that
    // makeAircraft sets.
    const std::vector<Box> wingIn = {{{-0.8f, 0.0f, -0.1f}, {0.7f, 3.5f, 0.06f}}};
    const std::vector<Box> wingOut = {{{-0.5f, 0.0f, -0.08f}, {0.5f, 2.4f, 0.05f}}};
    // Ailerons, elevators and the rudder have their front edge at x = 0 and reach backwards, so
    // the node's origin lies on the hinge line at the rear of the surface that carries them.
    const std::vector<Box> aileron = {{{-0.35f, 0.1f, -0.04f}, {0.0f, 2.2f, 0.04f}}};
    const std::vector<Box> stab = {{{-0.4f, 0.0f, -0.04f}, {0.3f, 1.6f, 0.04f}}};
    const std::vector<Box> elevator = {{{-0.35f, 0.05f, -0.03f}, {0.0f, 1.5f, 0.03f}}};
    // Struts and wheels are symmetric in y, so both sides use the same shape without mirroring.
    const std::vector<Box> strut = {{{-0.05f, -0.05f, -0.9f}, {0.05f, 0.05f, 0.0f}}};
    const std::vector<Box> wheel = {{{-0.3f, -0.08f, -0.3f}, {0.3f, 0.08f, 0.3f}}};
    PartShape fuselage;
    fuselage.skin = {{{-3.0f, -0.5f, -0.5f}, {2.0f, 0.5f, 0.6f}},
                     {{2.0f, -0.42f, -0.42f}, {3.0f, 0.42f, 0.5f}},
                     {{-5.2f, -0.25f, -0.15f}, {-3.0f, 0.25f, 0.45f}}};
    fuselage.glass = {{{-0.6f, -0.35f, 0.6f}, {0.8f, 0.35f, 1.0f}}};
    fuselage.hooks = {hook("_Prop", 3.05f, 0.0f, 0.05f),  hook("_Gun01", 2.6f, 0.3f, 0.35f),
                      hook("_Gun02", 2.6f, -0.3f, 0.35f), hook("_Engine1Smoke", 2.3f, 0.45f, -0.1f),
                      hook("_Pilot", 0.0f, 0.0f, 0.55f),  hook("_Tail", -5.2f, 0.0f, 0.1f)};
    PartShape prop;
    prop.skin = {{{0.0f, -0.15f, -0.15f}, {0.35f, 0.15f, 0.15f}},
                 {{0.05f, -0.08f, -1.2f}, {0.12f, 0.08f, 1.2f}},
                 {{0.05f, -1.2f, -0.08f}, {0.12f, 1.2f, 0.08f}}};
    PartShape propDisc;
    propDisc.skin = {{{0.08f, -1.2f, -1.2f}, {0.1f, 1.2f, 1.2f}}};
    // The disc takes the same place as the propeller and starts hidden, so it must not add a
    // second collision box there.
    propDisc.collides = false;
    PartShape fin;
    fin.skin = {{{-0.5f, -0.04f, 0.0f}, {0.3f, 0.04f, 1.3f}}};
    PartShape rudder;
    rudder.skin = {{{-0.4f, -0.03f, 0.05f}, {0.0f, 0.03f, 1.25f}}};
    auto shape = [](const std::vector<Box>& skin) {
        PartShape s;
        s.skin = skin;
        return s;
    };
    PartShape wingTipL = shape(wingOut);
    wingTipL.hooks = {hook("_WingTipL", 0.0f, 2.4f, 0.0f)};
    PartShape wingTipR = shape(mirrored(wingOut));
    wingTipR.hooks = {hook("_WingTipR", 0.0f, -2.4f, 0.0f)};
    // Every parent stands above its children. Each outer part is attached where the inner one
    // ends: the outer wing at y = 3.5, the wheel at z = -0.9, the foot of the strut.
    return {
        {"CF_D0", "_ROOT_", fuselage, {0, 0, 0}},
        {"Prop1_D0", "CF_D0", prop, {3.05f, 0.0f, 0.05f}},
        {"Prop1Rot", "CF_D0", propDisc, {3.05f, 0.0f, 0.05f}, true},
        {"WingLIn_D0", "CF_D0", shape(wingIn), {0.0f, 0.5f, -0.3f}},
        {"WingLOut_D0", "WingLIn_D0", wingTipL, {0.0f, 3.5f, 0.0f}},
        {"AroneL_D0", "WingLOut_D0", shape(aileron), {-0.5f, 0.0f, 0.0f}},
        {"WingRIn_D0", "CF_D0", shape(mirrored(wingIn)), {0.0f, -0.5f, -0.3f}},
        {"WingROut_D0", "WingRIn_D0", wingTipR, {0.0f, -3.5f, 0.0f}},
        {"AroneR_D0", "WingROut_D0", shape(mirrored(aileron)), {-0.5f, 0.0f, 0.0f}},
        {"StabL_D0", "CF_D0", shape(stab), {-4.7f, 0.25f, 0.2f}},
        {"VatorL_D0", "StabL_D0", shape(elevator), {-0.4f, 0.0f, 0.0f}},
        {"StabR_D0", "CF_D0", shape(mirrored(stab)), {-4.7f, -0.25f, 0.2f}},
        {"VatorR_D0", "StabR_D0", shape(mirrored(elevator)), {-0.4f, 0.0f, 0.0f}},
        {"Keel1_D0", "CF_D0", fin, {-4.7f, 0.0f, 0.45f}},
        {"Rudder1_D0", "Keel1_D0", rudder, {-0.5f, 0.0f, 0.0f}},
        {"GearL2_D0", "WingLIn_D0", shape(strut), {0.3f, 1.2f, -0.1f}},
        {"GearL3_D0", "GearL2_D0", shape(wheel), {0.0f, 0.0f, -0.9f}},
        {"GearR2_D0", "WingRIn_D0", shape(strut), {0.3f, -1.2f, -0.1f}},
        {"GearR3_D0", "GearR2_D0", shape(wheel), {0.0f, 0.0f, -0.9f}},
    };
}

void makeAircraft(const std::filesystem::path& folder) {
    HimDescription him;
    him.visibilityRadius = 8.0f;
    him.collisionRadius = 8.0f;
    for (const Part& part : aircraftParts()) {
        // "WingLIn_D0" gives "WingLIn". "Prop1Rot" has no such ending: find returns npos and
        // substr then keeps the whole name.
        const std::string mesh = part.node.substr(0, part.node.find("_D0"));
        save(folder / (mesh + ".msh"), MeshWriter::text(partMesh(part.shape, mesh)));
        HimNode node;
        node.name = part.node;
        node.parent = part.parent;
        // The node refers to the mesh by the name it was saved under, without the extension, so
        // both must come from the same string.
        node.mesh = mesh;
        node.attach = HimWriter::at(part.at[0], part.at[1], part.at[2]);
        node.hidden = part.hidden;
        him.nodes.push_back(node);
    }
    save(folder / "plane.him", HimWriter::text(him));
}

void makeStandIn(const std::filesystem::path& folder) {
    MeshDescription body;
    body.lods.resize(1);
    body.lods[0].materials = {{"hier"}};
    body.lods[0].groups.push_back(MeshWriter::box({-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 1.0f}));
    body.hooks.push_back(hook("top", 0.0f, 0.0f, 1.0f));
    save(folder / "hier_body.msh", MeshWriter::text(body));
    HimDescription him;
    him.visibilityRadius = 1.5f;
    // The third entry must match the name of the mesh file written above; the node's other fields
    // keep their defaults.
    him.nodes.push_back({"Body", "_ROOT_", "hier_body"});
    save(folder / "hier.him", HimWriter::text(him));
}

constexpr int kPanelSide = 512;
constexpr int kPanelsAcross = 4;
constexpr int kSeamWidth = 2;
constexpr int kRivetInset = 6;    ///< from the seam to the row of rivets
constexpr int kRivetPitch = 12;   ///< between rivets along a row
constexpr int kRivetSize = 2;
constexpr int kStreakCells = 64;  ///< across the skin: the weathering's streaks run down the panels
constexpr int kStreakLength = 32; ///< texels down a streak

uint32_t skinHash(uint32_t x, uint32_t y) {
    // Unsigned arithmetic wraps modulo 2^32 by definition, so the pattern is the same on every
    // machine.
    uint32_t h = x * 374761393u + y * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

/// The aircraft's painted skin: panels with darker seams between them and a row of rivets inside each
/// seam, every panel a shade lighter or darker than its neighbours, with faint streaks of weathering.
RgbaImage panels() {
    RgbaImage image{kPanelSide, kPanelSide, std::vector<uint8_t>(size_t(kPanelSide) * kPanelSide * 4)};
    const int panel = kPanelSide / kPanelsAcross;
    for (int y = 0; y < kPanelSide; ++y) {
        for (int x = 0; x < kPanelSide; ++x) {
            // A panel is 512 / 4 = 128 texels wide; px and py count from its low edges, where the
            // seam takes texels 0 and 1.
            const int px = x % panel, py = y % panel;
            const bool seam = px < kSeamWidth || py < kSeamWidth;
            auto inRow = [](int d) { return d >= kRivetInset && d < kRivetInset + kRivetSize; };
            // Rivets sit at texels 6 and 7 from the panel's edge. Their spacing counts along the
            // whole image, at 0, 12, 24 and so on, so it runs on across seams instead of starting
            // again at each panel.
            auto atRivet = [](int along) { return along % kRivetPitch < kRivetSize; };
            const bool rivet = !seam && ((inRow(px) && atRivet(y)) || (inRow(py) && atRivet(x)));
            // Hashes the panel's column and row, so all texels of a panel share one base shade.
            // The first product is at most 3 * 83492791, which fits an int before the cast.
            const uint32_t hash =
                static_cast<uint32_t>(x / panel * 83492791) ^ static_cast<uint32_t>(y / panel) * 2654435761u;
            // Streaks are 8 texels wide and 32 long: x = 0 to 7 give streak 0. The second term
            // adds a weaker grain for every texel.
            const int streak = x * kStreakCells / kPanelSide;
            const double weathering = 0.04 * double(skinHash(uint32_t(streak), uint32_t(y / kStreakLength)) & 0xFF) / 255.0 +
                                      0.02 * double(skinHash(uint32_t(x), uint32_t(y)) & 0xFF) / 255.0;
            // Weathering takes off at most 0.06, so plain skin lies between 0.86 and just under 1
            // and the byte cannot overflow. Seams come out at 140 and rivets at 198, both darker
            // than any plain texel.
            const double shade =
                seam ? 0.55 : rivet ? 0.78 : 0.92 + 0.08 * ((hash >> 9) % 100) / 100.0 - weathering;
            uint8_t* p = image.at(x, y);
            p[0] = p[1] = p[2] = static_cast<uint8_t>(255 * shade);
            p[3] = 255;
        }
    }
    return image;
}

}  // namespace

void makeHierMeshes(const std::filesystem::path& output) {
    makeStandIn(output / "core" / "3do" / "DefaultMesh");
    makeAircraft(output / "core" / "3do" / "plane");
    // Saved beside the aircraft's meshes, in the folder makeAircraft fills.
    save(output / "core" / "3do" / "plane" / "panels.tga", writeTga(panels()));
}

}  // namespace assetgen
