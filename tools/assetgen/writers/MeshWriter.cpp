/*
 * Lays out a described mesh as the named sections of a mesh file, and also builds a small file
 * that refers to a mesh and a ready-made box group. MeshWriter::sections writes the common data,
 * then each detail level, then the hooks, and finally copies these together with the caller's
 * extra sections into the writer it returns. Within a level the groups are walked in the same
 * order for every section, because the group lines refer to vertices and faces by running
 * position. The returned writer still has to be turned into text or bytes by the caller.
 */
#include "writers/MeshWriter.h"

#include <cstdio>
#include <stdexcept>

namespace assetgen {

namespace {

constexpr int kMaxShort = 32767;

// The first level has bare section names; level 1 gives names such as "[LOD1_Faces]".
std::string prefixOf(size_t lod) {
    return lod == 0 ? std::string() : "LOD" + std::to_string(lod) + "_";
}

/// An integer item; values beyond 16 bits go as text, which only the text form keeps as a number.
SectItem integer(int value) {
    if (value < -kMaxShort - 1 || value > kMaxShort) {
        return SectItem::str(std::to_string(value));
    }
    return SectItem::i16(static_cast<int16_t>(value));
}

std::vector<SectItem> transformItems(const std::array<float, 12>& t) {
    std::vector<SectItem> items;
    for (float v : t) {
        items.push_back(SectItem::f32(v));
    }
    return items;
}

void writeCommon(SectFileWriter& w, const MeshDescription& mesh) {
    w.section("[Common]").element("FramesType", {SectItem::str(mesh.framesType)});
    // A single level gets its distance list only when the description asks for it.
    if (mesh.lodSection || mesh.lods.size() > 1) {
        w.section("[LOD]");
        for (const MeshLod& lod : mesh.lods) {
            w.line({SectItem::f32(lod.farDistance)});
        }
    }
    // A mesh without bones gets neither bone section, and sections() then leaves the bone fields
    // out of the group lines as well.
    if (mesh.bones.empty()) {
        return;
    }
    w.section("[Bones]");
    for (const std::string& bone : mesh.bones) {
        w.line({SectItem::str(bone)});
    }
    w.section("[BonesLocInRootCS]");
    // Transforms are matched to bones by line, so they must be given in the order of the bone
    // names.
    for (const auto& t : mesh.boneTransforms) {
        w.line(transformItems(t));
    }
}

void writeGroups(SectFileWriter& w, const MeshLod& lod, const std::string& p, bool skinned) {
    int vertices = 0;
    int faces = 0;
    for (const MeshGroup& g : lod.groups) {
        vertices += static_cast<int>(g.vertices.size());
        faces += static_cast<int>(g.faces.size());
    }
    // The first line holds the totals over all groups, which is why they are summed before any
    // group is written.
    w.section("[" + p + "FaceGroups]").line({integer(vertices), integer(faces)});
    int firstVertex = 0;
    int firstFace = 0;
    for (const MeshGroup& g : lod.groups) {
        // Start positions are running sums over the groups before. With two boxes of 24 vertices
        // and 12 faces, the totals are 48 and 24, and the second group starts at vertex 24 and
        // face 12.
        std::vector<SectItem> items = {integer(g.material), integer(firstVertex),
                                       integer(static_cast<int>(g.vertices.size())), integer(firstFace),
                                       integer(static_cast<int>(g.faces.size()))};
        if (skinned) {
            items.push_back(integer(static_cast<int>(g.bones.size())));
            for (int b : g.bones) {
                items.push_back(integer(b));
            }
            // The first blend line is written only for a group with several bones, so the length
            // of the line depends on the bone count before it.
            if (g.bones.size() > 1) {
                items.push_back(integer(g.firstBlend));
            }
        }
        w.line(items);
        firstVertex += static_cast<int>(g.vertices.size());
        firstFace += static_cast<int>(g.faces.size());
    }
    w.section("[" + p + "Faces]");
    for (const MeshGroup& g : lod.groups) {
        for (const auto& f : g.faces) {
            // Indices are written as the group holds them, without adding firstVertex;
            // MeshWriter::box, for one, counts from 0 within its group.
            w.line({integer(f[0]), integer(f[1]), integer(f[2])});
        }
    }
}

void writeVertexSections(SectFileWriter& w, const MeshLod& lod, const std::string& p) {
    w.packed("[" + p + "Vertices_Frame0]", PackedKind::F32);
    for (const MeshGroup& g : lod.groups) {
        for (const auto& v : g.vertices) {
            w.row({v[0], v[1], v[2], v[3], v[4], v[5]});
        }
    }
    bool withSpace = !lod.groups.empty();
    for (const MeshGroup& g : lod.groups) {
        // The section has no marks between groups, so one group with a missing or short list would
        // shift all rows after it. Hence it is written for all groups or left out.
        withSpace = withSpace && g.space.size() == g.vertices.size();
    }
    if (withSpace) {
        w.packed("[" + p + "Space_Frame0]", PackedKind::F32);
        for (const MeshGroup& g : lod.groups) {
            for (const auto& s : g.space) {
                w.row(std::vector<double>(s.begin(), s.end()));
            }
        }
    }
    w.packed("[" + p + "MaterialMapping]", PackedKind::F32);
    for (const MeshGroup& g : lod.groups) {
        // Texture pairs are matched to vertices by row alone, so a wrong count cannot be stored.
        // The exception leaves sections() before anything is returned.
        if (g.uv.size() != g.vertices.size()) {
            throw std::runtime_error("mesh writer: a group needs one texture pair per vertex");
        }
        for (const auto& t : g.uv) {
            w.row({t[0], t[1]});
        }
    }
}

void writeLod(SectFileWriter& w, const MeshLod& lod, size_t index, bool skinned) {
    const std::string p = prefixOf(index);
    w.section("[" + p + "Materials]");
    for (const auto& line : lod.materials) {
        std::vector<SectItem> items;
        for (const std::string& s : line) {
            items.push_back(SectItem::str(s));
        }
        w.line(items);
    }
    writeGroups(w, lod, p, skinned);
    writeVertexSections(w, lod, p);
    if (!lod.blending.empty()) {
        w.section("[" + p + "VertexBlending_4Bones]");
        for (const MeshBlendLine& b : lod.blending) {
            // The pair count leads the line: two bones give five items, 2, slot, weight, slot,
            // weight.
            std::vector<SectItem> items = {integer(static_cast<int>(b.size()))};
            for (const auto& [slot, weight] : b) {
                items.push_back(integer(slot));
                items.push_back(SectItem::f32(weight));
            }
            w.line(items);
        }
    }
}

void writeHooks(SectFileWriter& w, const MeshDescription& mesh) {
    if (mesh.hooks.empty()) {
        return;
    }
    w.section("[Hooks]");
    for (const MeshHook& h : mesh.hooks) {
        w.line({SectItem::str(h.name), SectItem::str(h.parent)});
    }
    w.section("[HookLoc]");
    // Walks the hooks in the same order as above, so that line k of both sections describes the
    // same hook.
    for (const MeshHook& h : mesh.hooks) {
        w.line(transformItems(h.transform));
    }
}

}  // namespace

SectFileWriter MeshWriter::sections(const MeshDescription& mesh) {
    SectFileWriter w;
    writeCommon(w, mesh);
    // Decided once for the whole mesh, so the group lines of all levels have the same form.
    const bool skinned = !mesh.bones.empty();
    for (size_t i = 0; i < mesh.lods.size(); ++i) {
        writeLod(w, mesh.lods[i], i, skinned);
    }
    writeHooks(w, mesh);
    SectFileWriter extra;
    // The extra sections come as finished records, so they are joined to the mesh's own and all
    // are replayed through the writer's calls, with the extra ones last.
    std::vector<SectSection> all = w.sections();
    for (const SectSection& s : mesh.extraSections) {
        all.push_back(s);
    }
    for (const SectSection& s : all) {
        // Kind 0 marks a section of item lines; other kinds name the number type of a packed
        // section, whose delta setting must be passed on with its rows.
        if (s.kind == 0) {
            extra.section(s.name);
            for (const auto& line : s.lines) {
                extra.line(line);
            }
        } else {
            extra.packed(s.name, static_cast<PackedKind>(s.kind), s.delta);
            for (const auto& row : s.rows) {
                extra.row(row);
            }
        }
    }
    return extra;
}

std::string MeshWriter::sim(const std::string& meshName, const std::vector<int>& mipDegradation) {
    SectFileWriter w;
    w.section("[Body]").element("Mesh", {SectItem::str(meshName)});
    // An empty list leaves out the whole "[_ROOT_]" section, not just the element.
    if (!mipDegradation.empty()) {
        w.section("[_ROOT_]");
        std::vector<SectItem> items;
        for (int v : mipDegradation) {
            items.push_back(integer(v));
        }
        w.element("MipTextureDegradation", items);
    }
    return w.text();
}

// Each side has four vertices of its own, since a corner needs a different normal on each of its
// three sides: 24 vertices and 12 faces in all. lo must not exceed hi on any axis, or sides would
// face inward.
MeshGroup MeshWriter::box(const std::array<float, 3>& lo, const std::array<float, 3>& hi, int material) {
    MeshGroup g;
    g.material = material;
    // Each side: its outward axis and sign; corners go counter-clockwise seen from outside.
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = 0; side < 2; ++side) {
            // The two other axes follow in cyclic order, so u cross v points along +axis: for axis
            // 1 (y), u is z and v is x.
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            const float sign = side ? 1.0f : -1.0f;
            const float level = side ? hi[axis] : lo[axis];
            // Index of the side's first corner, to which the face indices below are added.
            const int base = static_cast<int>(g.vertices.size());
            const float cu[4] = {lo[u], hi[u], hi[u], lo[u]};
            const float cv[4] = {lo[v], lo[v], hi[v], hi[v]};
            for (int k = 0; k < 4; ++k) {
                std::array<float, 6> vertex{};
                vertex[axis] = level;
                vertex[u] = cu[k];
                vertex[v] = cv[k];
                // Items 3 to 5 hold the normal, zero except along the side's axis.
                vertex[3 + axis] = sign;
                g.vertices.push_back(vertex);
                g.uv.push_back({k == 1 || k == 2 ? 1.0f : 0.0f, k >= 2 ? 1.0f : 0.0f});
            }
            // The corners run counter-clockwise when seen from +axis. The low side is seen from
            // the other end, so its triangles swap their last two corners.
            if (side) {
                g.faces.push_back({base, base + 1, base + 2});
                g.faces.push_back({base, base + 2, base + 3});
            } else {
                g.faces.push_back({base, base + 2, base + 1});
                g.faces.push_back({base, base + 3, base + 2});
            }
        }
    }
    return g;
}

}  // namespace assetgen
