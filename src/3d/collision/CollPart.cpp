/*
 * Reads one convex collision part from its sections: common settings, vertices per frame,
 * neighbour lists and faces. Load finds the sections and checks their sizes against the limits
 * before the readers fill the arrays. The readers then validate each index, so later code can
 * follow neighbours and faces without range checks. A plane is derived for each face in each
 * frame, since the vertices may differ between frames while the face indices are shared.
 */
#include "3d/collision/CollPart.h"

#include "3d/collision/CollMath.h"

#include "core/Error.h"
#include "file/SectFile.h"
#include "file/SectValueReader.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace corelib {

namespace {

constexpr int kPieceSize = 40;
// Room for two full pieces, the opening bracket and the terminator: 39 + 39 + 1 + 1 = 80 of 88
// bytes.
constexpr int kSectName = 2 * kPieceSize + 8;
constexpr int kValueSize = 256;

/// "[<prefix><suffix>" with the suffix "_b<b>p<p>]".
void sectionName(char* out, const char* prefix, const char* suffix) {
    // The closing bracket comes with the suffix: prefix "CoVer0" for part 2 of block 0 gives
    // "[CoVer0_b0p2]".
    std::snprintf(out, kSectName, "[%s%s", prefix, suffix);
}

int requiredInt(SectFile& file, int sect, const char* element) {
    char value[kValueSize];
    file.GetElemMust(sect, element, value, sizeof value);
    SectValueReader reader;
    int out = 0;
    reader.GetInt(element, value, &out);
    return out;
}

int findPartSection(SectFile& file, const char* prefix, const char* suffix) {
    char name[kSectName];
    sectionName(name, prefix, suffix);
    return file.FindSectMust(name);
}

/// The outward plane of triangle a, b, c (counter-clockwise seen from outside); false when it has no area.
bool facePlane(const CollVertex& a, const CollVertex& b, const CollVertex& c, CollFace& out) {
    const Vector3<float> ab(b.x - a.x, b.y - a.y, b.z - a.z);
    const Vector3<float> ac(c.x - a.x, c.y - a.y, c.z - a.z);
    // The order ab, ac makes the normal point outward for the stated winding; swapping them would
    // turn the part inside out.
    Vector3<float> n = cross(ab, ac);
    const float length = n.length();
    // The negated comparison catches zero and NaN, the second test an overflow to infinity; either
    // would spoil the division below.
    if (!(length > 0.0f) || !std::isfinite(length)) {
        return false;
    }
    n.scale(1.0f / length);
    // The last term makes the plane value 0 on the face and positive outside. For (0,0,1),
    // (1,0,1), (0,1,1) the normal is (0,0,1) and the term -1, so a point at z = 3 yields 2.
    out = CollFace{n.x, n.y, n.z, -(n.x * a.x + n.y * a.y + n.z * a.z)};
    return true;
}

}  // namespace

void CollPart::Load(SectFile& file, int p, int b) {
    char suffix[kPieceSize];
    std::snprintf(suffix, sizeof suffix, "_b%dp%d]", b, p);
    const char* fileName = file.GetFileName();

    int frames = 0;
    ReadCommon(file, suffix, frames);

    // Frame 0 sets the vertex count that the neighbour counts and every other frame must match.
    const int vertexSect = findPartSection(file, "CoVer0", suffix);
    const int vertexCount = file.GetNumElems(vertexSect);
    const int countSect = findPartSection(file, "CoNeiCnt", suffix);
    if (file.GetNumElems(countSect) != vertexCount) {
        CoreERROR("Wrong # of neigbours of vertices in %s", fileName);
    }
    const int listSect = findPartSection(file, "CoNei", suffix);
    const int neighbourCount = file.GetNumElems(listSect);
    const int faceSect = findPartSection(file, "CoFac", suffix);
    const int faceCount = file.GetNumElems(faceSect);

    if (vertexCount < kMinVertices || frames < 1 || neighbourCount < kMinNeighbours || faceCount < kMinFaces) {
        CoreERROR("Too few elements in %s", fileName);
    }
    // The upper limits must be tested before the readers run, because ReadNeighbours and ReadFaces
    // use stack arrays of these fixed sizes.
    if (vertexCount > kMaxVertices) {
        CoreERROR("Too many vertices in %s", fileName);
    }
    if (neighbourCount > kMaxNeighbours) {
        CoreERROR("Too many neighbours in %s", fileName);
    }
    if (faceCount > kMaxFaces) {
        CoreERROR("Too many faces in %s", fileName);
    }

    // Frames go first: ReadFaces computes its planes from the vertices stored here.
    ReadFrames(file, suffix, frames, vertexCount);
    ReadNeighbours(file, countSect, listSect, vertexCount, neighbourCount);
    ReadFaces(file, faceSect, faceCount);
}

void CollPart::ReadCommon(SectFile& file, const char* suffix, int& frames) {
    const int sect = findPartSection(file, "CoCommon", suffix);
    frames = requiredInt(file, sect, "NFrames");

    char value[kValueSize];
    // Stays in force when the section has no TypeIntExt element; an unknown word is fatal instead.
    type = kCollBoth;
    if (file.GetElem(sect, "TypeIntExt", value, sizeof value)) {
        SectValueReader reader;
        const char* word = reader.GetString("type_int/ext", value);
        if (collmath::sameNameNoCase(word, "INTERNAL")) {
            type = kCollInternal;
        } else if (collmath::sameNameNoCase(word, "EXTERNAL")) {
            type = kCollExternal;
        } else {
            CoreERROR("Unknown int/ext: %s", word);
        }
    }

    // A part without a Name element, or with one that has no value, keeps an empty name.
    std::memset(name, 0, sizeof name);
    if (file.GetElem(sect, "Name", value, sizeof value)) {
        SectValueReader reader;
        if (reader.HasValue(value)) {
            const char* word = reader.GetString("name", value);
            // A word of exactly kNameSize characters is refused too, since the terminator needs a
            // place.
            if (std::strlen(word) >= kNameSize) {
                CoreERROR("Cls: Too long name of part");
            }
            std::strcpy(name, word);
        }
    }
}

void CollPart::ReadFrames(SectFile& file, const char* suffix, int frames, int vertexCount) {
    // Every frame has a section of its own: a frame count beyond the file's sections fails at the first
    // missing one, before anything is allocated for it.
    auto frameSection = [&](int f) {
        char prefix[kPieceSize];
        std::snprintf(prefix, sizeof prefix, "CoVer%d", f);
        return findPartSection(file, prefix, suffix);
    };
    for (int f = 0; f < frames; ++f) {
        frameSection(f);
    }
    vertices.Alloc(frames);
    frameBounds.Alloc(frames);
    for (int f = 0; f < frames; ++f) {
        const int sect = frameSection(f);
        const int lines = file.GetNumElems(sect);
        // The block read below asks for vertexCount records, so a frame with another number of
        // lines must stop here.
        if (lines != vertexCount) {
            INTERNAL_ERROR("SectFile: GetDataBlock float (#:%i, %i,%i) '%s'", lines, 0, vertexCount,
                           file.GetFileName());
        }
        vertices[f].Alloc(vertexCount);
        // Three floats per line go to x, y and z, and the stride of a whole CollVertex moves on to
        // the next vertex.
        file.GetDataBlock(sect, 0, 3, vertexCount, &vertices[f][0].x, sizeof(CollVertex));
        Bounds::FromVertices(frameBounds[f], vertices[f].data, vertexCount);
    }
}

void CollPart::ReadNeighbours(SectFile& file, int countSect, int listSect, int vertexCount, int neighbourCount) {
    const char* fileName = file.GetFileName();
    int counts[kMaxVertices];
    file.GetDataBlock(countSect, 1, vertexCount, counts, sizeof(int));
    neighbourRefs.Alloc(vertexCount);
    // The sum is 64 bits wide so that huge counts cannot wrap round to the expected total. An
    // offset capped at INT32_MAX never survives, as such a total fails the comparison after the
    // loop.
    int64_t total = 0;
    for (int v = 0; v < vertexCount; ++v) {
        if (counts[v] < 2) {
            CoreERROR("Wrong # of neighbours in %s (vert idx: %i)", fileName, v);
        }
        // Each vertex's list starts where the previous one ends: counts 3, 4, 3 give starts 0, 3,
        // 7 and a total of 10.
        neighbourRefs[v] = NeighboursReference{static_cast<int>(total > INT32_MAX ? INT32_MAX : total), counts[v]};
        total += counts[v];
    }
    if (total != neighbourCount) {
        CoreERROR("Wrong # of neighbours in %s", fileName);
    }

    neighbours.Alloc(neighbourCount);
    file.GetDataBlock(listSect, 1, neighbourCount, neighbours.data, sizeof(int));
    // The entries are vertex indices, so one outside 0 to vertexCount - 1 would lead out of the
    // vertex array.
    for (int i = 0; i < neighbourCount; ++i) {
        if (neighbours[i] < 0 || neighbours[i] >= vertexCount) {
            CoreERROR("Wrong neighbour in %s", fileName);
        }
    }
}

void CollPart::ReadFaces(SectFile& file, int sect, int faceCount) {
    const char* fileName = file.GetFileName();
    constexpr int kWordsPerRecord = 4;
    unsigned short words[kMaxFaces * kWordsPerRecord];
    file.GetDataBlock(sect, 0, faceCount, words);

    const int vertexCount = this->vertexCount();
    faces.Alloc(faceCount);
    for (int i = 0; i < faceCount; ++i) {
        // Record i starts at word 4i, so face 2 begins at word 8; its first three words are the
        // corners and the fourth is not kept.
        const unsigned short* w = words + i * kWordsPerRecord;
        if (w[0] >= vertexCount || w[1] >= vertexCount || w[2] >= vertexCount) {
            CoreERROR("VertIdx is out of range in %s", fileName);
        }
        faces[i] = CollFaceVerts{w[0], w[1], w[2]};
    }

    planes.Alloc(frameCount());
    for (int f = 0; f < frameCount(); ++f) {
        planes[f].Alloc(faceCount);
        const Array<CollVertex>& v = vertices[f];
        for (int i = 0; i < faceCount; ++i) {
            // A face that loses its area in any single frame fails the whole load, so each stored
            // plane has a unit normal.
            if (!facePlane(v[faces[i].a], v[faces[i].b], v[faces[i].c], planes[f][i])) {
                CoreERROR("Face is too small in %s", fileName);
            }
        }
    }
}

}  // namespace corelib
