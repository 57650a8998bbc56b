/*
 * Fills one SectFileWriter from a plain description, the root section first and then one section
 * per node in the order given. The text and binary forms both start from this result, so they
 * carry the same keys. Optional root keys are left out when their value is empty or not above
 * zero.
 */
#include "writers/HimWriter.h"

#include <sstream>

namespace assetgen {

namespace {

// Splits at white space, so "a.tga  b.tga" gives two items and a blank string gives none.
std::vector<SectItem> words(const std::string& text) {
    std::vector<SectItem> items;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        items.push_back(SectItem::str(word));
    }
    return items;
}

}  // namespace

SectFileWriter HimWriter::sections(const HimDescription& him) {
    SectFileWriter out;
    out.section("[_ROOT_]");
    out.element("VisibilitySphere", {SectItem::f32(him.visibilityRadius)});
    if (him.collisionRadius > 0.0f) {
        out.element("CollisionObject", {SectItem::str("sphere"), SectItem::f32(him.collisionRadius)});
    }
    if (!him.mipDegradation.empty()) {
        std::vector<SectItem> values;
        for (int v : him.mipDegradation) {
            // The file holds 16-bit values here, so each level must lie within -32768 to 32767.
            values.push_back(SectItem::i16(static_cast<int16_t>(v)));
        }
        out.element("MipTextureDegradation", values);
    }
    if (!him.preparedDiffuseMaterial.empty()) {
        out.element("PrepareDiffuseTexMaterial", {SectItem::str(him.preparedDiffuseMaterial)});
    }
    if (!him.diffuseTexture.empty()) {
        // Split into one item per word, unlike the material above, which stays a single string
        // even with spaces in it.
        out.element("DiffuseTexture", words(him.diffuseTexture));
    }
    for (const HimNode& node : him.nodes) {
        out.section("[" + node.name + "]");
        out.element("Parent", {SectItem::str(node.parent)});
        out.element("Mesh", {SectItem::str(node.mesh)});
        std::vector<SectItem> attach;
        for (float v : node.attach) {
            attach.push_back(SectItem::f32(v));
        }
        out.element("Attaching", attach);
        if (node.hidden) {
            out.element("Hidden", {});
        }
        if (node.slippery) {
            out.element("Slippery", {SectItem::str("1")});
        }
    }
    return out;
}

}  // namespace assetgen
