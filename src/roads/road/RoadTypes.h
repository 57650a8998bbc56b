#pragma once
/// Road types: up to 32 records read from the road-type file, a small XML-like text searched with plain
/// substring searches, and the tables that turn the host's and the map's road-type names into type
/// numbers, widths, tree distances and transport kinds.
///
/// The file holds "<GROUP", then "<Anisotropy>" and its value, then one element per "<ROAD"; an element
/// runs to the next "<ROAD" (the last to the end of the file). Each field's tag is followed by its value
/// up to the next "</"; a missing tag keeps its default. An element whose `Active` attribute (looked for
/// within the element, quoted with ' or ", closed by the quote that opened) reads as 0 is skipped. More
/// than 32 elements is the fatal error "Too many road type : %d, max = %d". A type's number is its place
/// among the active elements.
///
/// Texts longer than their field (63 characters for the name and the spline file, 511 for the file names)
/// are cut. Name tables take at most 32 names; a damaged name table leaves every entry at -1 with a
/// warning. Used on the thread that owns the road manager.

#include "roads/road/RoadVert.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/// The cross-section mesh of a profile type (rails and the like): the first half of its vertices is the
/// section at a segment's start, the second half the one at its end.
struct RoadProfileMesh {
    struct Vertex {
        float x, y, z;
        float nx, ny, nz;
        float u, v;
    };
    static_assert(sizeof(Vertex) == 32);

    std::vector<Vertex> vertices;
    int vertexCount = 0;
    int indexCount = 0;
    std::vector<uint32_t> indices;

    /// Moves vertices with x >= 0 out of the first half, swapping each with the first vertex of the second
    /// half whose x < 0 and renumbering the indices.
    void SortHalves();
};

struct XMLRoadData {
    static constexpr size_t kShortText = 63;
    static constexpr size_t kLongText = 511;

    std::string name;
    std::string meshFileName;
    std::string texture = "not set";
    std::string bumpTexture = "not set";
    std::string splineFile = "not set";
    float Width = 0.0f;
    float SplineSegAngle = 2.0f;
    float TileLength = 0.0f;
    float TileWidth = 1.0f;
    int NumTexLayers = 0;
    int UseTexLayer = 0;
    float SpecularDegree = 0.0f;
    float BumpAmount = 0.0f;
    int AlphaFade = 1;
    float ZOffset = 0.0f;
    int TreeStartDistance = 0;
    int Priority = 0;
    /// Loaded with the device objects; builders hold their own reference while they use it.
    std::shared_ptr<const RoadProfileMesh> profile;

    bool isProfileType() const { return !meshFileName.empty(); }
};

/// The text searches of the reader. limit is a position the match must lie before, or npos for none.
/// The tag's text runs from the end of the tag to the next "</"; out keeps its value when not found.
bool ReadXmlTagText(const std::string& text, const char* tag, std::string& out, size_t start, size_t limit);
/// The attribute's quoted value, appended to out; false when the name or its quotes are not found before
/// limit.
bool ReadXmlAttribute(const std::string& text, const char* name, std::string& out, size_t start, size_t limit);

class RoadTypeTable {
public:
    static constexpr int kMaxTypes = 32;
    static constexpr int kMaxElements = 512;

    RoadTypeTable();

    /// Reads the file; false (the old records kept only where nothing was read) when it cannot be opened or
    /// lacks "<GROUP", "<Anisotropy>" or "<ROAD".
    bool ParseRoadTypes(const char* path);
    /// The same from the file's text.
    bool ParseRoadTypesText(const std::string& text);
    /// The map ini's road-type file, else the stock one; the stock one failing is fatal.
    bool LoadRoadTypes();

    /// names ends with a null pointer.
    void PassRoadTypeNames(const char* const* names);
    /// Walks a name table of size bytes (the road configuration of a splines file) and matches its second
    /// group's names; the conversion table.
    int* BuildTypeConversionTable(const unsigned char* nameTable, size_t size);

    int count() const { return int(types.size()); }
    XMLRoadData* type(int t) { return t >= 0 && t < count() ? &types[size_t(t)] : nullptr; }
    const XMLRoadData* type(int t) const { return t >= 0 && t < count() ? &types[size_t(t)] : nullptr; }

    std::vector<XMLRoadData> types;
    float anisotropy = 0.0f;
    int conversion[kMaxTypes];
    int RoadWidthArray[kMaxTypes];
    int RoadTreeWidthArray[kMaxTypes];
    int RoadTransportTypeArray[kMaxTypes];
    int embankmentType = -1;

private:
    static XMLRoadData ReadRoadType(const std::string& text, size_t start, size_t limit);
    void matchName(int i, const char* name);
    void findEmbankment();
    void resetNameTables();
};
