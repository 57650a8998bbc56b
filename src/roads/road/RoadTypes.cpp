/*
 * Loads the road-type records, then matches lists of road names against them, leaving the answers
 * in parallel arrays indexed by a name's place in its list. A file's text passes from the reader
 * to the parser, which sets the bounds of each element before its fields are cut out. Records must
 * be there before names are matched: the name-table walk loads them itself, while the plain list
 * relies on those already held. Both finish by finding the embankment again, because a reload can
 * renumber the types.
 */
#include "roads/road/RoadTypes.h"

#include "core/Error.h"
#include "land/LandConf.h"
#include "sfs/ByteReader.h"
#include "sfs/SFS.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kStockFile = "$core\\maps\\roads\\Roads.xml";
constexpr const char* kEmbankment = "Embankment";
constexpr int kRailTransport = 3;
constexpr int kOpenRead = 0x8000;
constexpr size_t kMaxFileBytes = 16u << 20;
constexpr size_t kNameTableHeader = 98;
constexpr size_t kGroupHeader = 13;
constexpr size_t kGroupCountAt = 9;
constexpr int kRoadGroup = 1;

// Refuses a length that is negative or above 16 MiB before allocating, and treats a short read as
// failure; out may already be resized by then. An empty file succeeds with empty text.
bool readWholeFile(const char* path, std::string& out) {
    const int64_t file = SFS_open(path, kOpenRead);
    if (file == -1) {
        return false;
    }
    const int64_t length = sfslib::Seek(file, 0, 2);
    bool ok = length >= 0 && size_t(length) <= kMaxFileBytes && sfslib::Seek(file, 0, 0) == 0;
    if (ok) {
        out.assign(size_t(length), '\0');
        unsigned got = 0;
        ok = length == 0 || (sfslib::Read(file, out.data(), unsigned(length), &got) && got == unsigned(length));
    }
    sfslib::Close(file);
    return ok;
}

bool canOpen(const char* path) {
    const int64_t file = SFS_open(path, kOpenRead);
    if (file == -1) {
        return false;
    }
    sfslib::Close(file);
    return true;
}

std::string cut(const std::string& text, size_t limit) {
    return text.size() > limit ? text.substr(0, limit) : text;
}

/// A zero-terminated name inside the table: its text, or false when it runs past the end.
bool readName(const unsigned char* data, size_t size, size_t& at, std::string& out) {
    const void* end = at < size ? std::memchr(data + at, 0, size - at) : nullptr;
    if (!end) {
        return false;
    }
    const size_t length = size_t(static_cast<const unsigned char*>(end) - (data + at));
    out.assign(reinterpret_cast<const char*>(data + at), length);
    at += length + 1;
    return true;
}

// Compares by subtraction so that a huge count cannot overflow the sum. With size 100 and 8 bytes,
// at 92 moves to 100, the end, and 93 fails with at unchanged.
bool skip(size_t& at, size_t bytes, size_t size) {
    if (bytes > size || at > size - bytes) {
        return false;
    }
    at += bytes;
    return true;
}

}  // namespace

void RoadProfileMesh::SortHalves() {
    const int half = vertexCount / 2;
    for (int i = 0; i < half; ++i) {
        if (0.0f > vertices[size_t(i)].x) {
            continue;
        }
        // The search starts over at half for each i: vertices already swapped in have x >= 0 and
        // are passed over.
        int j = half;
        while (j < vertexCount && !(vertices[size_t(j)].x < 0.0f)) {
            ++j;
        }
        if (j == vertexCount) {
            continue;
        }
        std::swap(vertices[size_t(i)], vertices[size_t(j)]);
        // Both numbers are exchanged in one pass so that triangles keep their corners. With x of
        // 1, -1, -1, 1, vertices 0 and 2 change places and so do indices 0 and 2.
        for (uint32_t& index : indices) {
            if (index == uint32_t(i)) {
                index = uint32_t(j);
            } else if (index == uint32_t(j)) {
                index = uint32_t(i);
            }
        }
    }
}

bool ReadXmlTagText(const std::string& text, const char* tag, std::string& out, size_t start, size_t limit) {
    const size_t at = text.find(tag, start);
    if (at == std::string::npos || (limit != std::string::npos && at >= limit)) {
        return false;
    }
    const size_t from = at + std::strlen(tag);
    const size_t close = text.find("</", from);
    if (close == std::string::npos) {
        return false;
    }
    out = text.substr(from, close - from);
    return true;
}

bool ReadXmlAttribute(const std::string& text, const char* name, std::string& out, size_t start, size_t limit) {
    const size_t end = std::min(limit, text.size());
    const size_t at = text.find(name, start);
    if (at == std::string::npos || at >= end) {
        return false;
    }
    const size_t open = text.find_first_of("'\"", at + std::strlen(name));
    if (open == std::string::npos || open >= end) {
        return false;
    }
    const size_t close = text.find(text[open], open + 1);
    if (close == std::string::npos || close >= end) {
        return false;
    }
    out += text.substr(open + 1, close - open - 1);
    return true;
}

RoadTypeTable::RoadTypeTable() {
    types.reserve(4);
    std::fill(std::begin(conversion), std::end(conversion), -1);
    resetNameTables();
}

// Each field starts from its default, which a missing tag leaves alone. A tag that is present but
// empty counts as found: without SplineSegAngle the angle is 2, with an empty one it is 0.
XMLRoadData RoadTypeTable::ReadRoadType(const std::string& text, size_t start, size_t limit) {
    XMLRoadData d;
    auto str = [&](const char* tag, const char* fallback, size_t room) {
        std::string value = fallback;
        ReadXmlTagText(text, tag, value, start, limit);
        return cut(value, room);
    };
    auto real = [&](const char* tag, const char* fallback) { return float(std::atof(str(tag, fallback, 255).c_str())); };
    auto whole = [&](const char* tag, const char* fallback) { return std::atoi(str(tag, fallback, 255).c_str()); };
    d.name = str("<DescriptionString>", "", XMLRoadData::kShortText);
    d.texture = str("<Texture>", "not set", XMLRoadData::kLongText);
    d.bumpTexture = str("<BumpTexture>", "not set", XMLRoadData::kLongText);
    d.splineFile = str("<SplineFile>", "not set", XMLRoadData::kShortText);
    d.Width = real("<Width>", "0");
    d.SplineSegAngle = real("<SplineSegAngle>", "2");
    d.TileLength = real("<TileLength>", "0");
    d.TileWidth = real("<TileWidth>", "1");
    d.NumTexLayers = whole("<NumTexLayers>", "0");
    d.UseTexLayer = whole("<UseTexLayer>", "0");
    d.SpecularDegree = real("<SpecularDegree>", "0");
    d.BumpAmount = real("<BumpAmount>", "0");
    d.meshFileName = str("<MeshFileName>", "", XMLRoadData::kLongText);
    d.AlphaFade = whole("<AlphaFade>", "1");
    d.ZOffset = real("<ZOffset>", "0");
    d.TreeStartDistance = whole("<TreeStartDistance>", "0");
    d.Priority = whole("<Priority>", "0");
    d.profile.reset();
    return d;
}

bool RoadTypeTable::ParseRoadTypes(const char* path) {
    std::string text;
    if (!path || !readWholeFile(path, text)) {
        OutDebugInfo("Can't open file  %s", path ? path : "");
        return false;
    }
    return ParseRoadTypesText(text);
}

bool RoadTypeTable::ParseRoadTypesText(const std::string& text) {
    const size_t group = text.find("<GROUP");
    if (group == std::string::npos) {
        return false;
    }
    std::string value;
    if (!ReadXmlTagText(text, "<Anisotropy>", value, group, std::string::npos)) {
        return false;
    }
    const size_t close = text.find("</", text.find("<Anisotropy>", group));
    std::vector<size_t> roads;
    for (size_t at = text.find("<ROAD", close + 1); at != std::string::npos && int(roads.size()) < kMaxElements;
         at = text.find("<ROAD", at + 1)) {
        roads.push_back(at);
    }
    if (roads.empty()) {
        return false;
    }
    // Inactive elements count towards the 32 as well, because the attribute is read only later.
    if (int(roads.size()) > kMaxTypes) {
        corelib::CoreERROR("Too many road type : %d, max = %d", int(roads.size()), kMaxTypes);
    }
    anisotropy = float(std::atof(value.c_str()));
    // Old records go only here, after all the early returns, so a rejected text leaves them in
    // place.
    types.clear();
    for (size_t i = 0; i < roads.size(); ++i) {
        const size_t limit = i + 1 < roads.size() ? roads[i + 1] : std::string::npos;
        std::string active;
        // An element without the attribute is kept. Skipped ones leave no gap in the numbers:
        // active, inactive, active become types 0 and 1.
        if (ReadXmlAttribute(text, "Active", active, roads[i], limit) && std::atoi(active.c_str()) == 0) {
            continue;
        }
        types.push_back(ReadRoadType(text, roads[i], limit));
    }
    return true;
}

bool RoadTypeTable::LoadRoadTypes() {
    char mapFile[corelib::LandConf::kValueSize];
    // A failure at any step falls through to the stock file. The probe with canOpen comes first so
    // that a missing map file does not log a message from ParseRoadTypes.
    if (corelib::LandConf::iniPath() &&
        corelib::LandConf::GetFullName("[storage]", "roadXML", mapFile, int(sizeof mapFile)) &&
        canOpen(mapFile) && ParseRoadTypes(mapFile)) {
        return true;
    }
    if (!ParseRoadTypes(kStockFile)) {
        corelib::CoreERROR("Can`t open `core\\maps\\roads\\Roads.xml`");
    }
    return true;
}

void RoadTypeTable::resetNameTables() {
    std::fill(std::begin(RoadWidthArray), std::end(RoadWidthArray), 0);
    std::fill(std::begin(RoadTreeWidthArray), std::end(RoadTreeWidthArray), 0);
    std::fill(std::begin(RoadTransportTypeArray), std::end(RoadTransportTypeArray), 0);
}

// Fills slot i of the four arrays; a name without a type leaves the slot as the caller set it.
// Names must agree exactly, apart from Rail_2, which is looked up as Rail.
void RoadTypeTable::matchName(int i, const char* name) {
    const char* n = std::strcmp(name, "Rail_2") == 0 ? "Rail" : name;
    for (int t = 0; t < count(); ++t) {
        const XMLRoadData& d = types[size_t(t)];
        // The loop runs on after a match, so of two types with one name the later wins.
        if (d.name != n) {
            continue;
        }
        conversion[i] = t;
        RoadWidthArray[i] = int(d.Width);
        RoadTreeWidthArray[i] = d.TreeStartDistance;
        RoadTransportTypeArray[i] = std::strstr(n, "Rail") ? kRailTransport : 0;
    }
}

void RoadTypeTable::findEmbankment() {
    embankmentType = -1;
    for (int t = 0; t < count(); ++t) {
        if (types[size_t(t)].name == kEmbankment) {
            embankmentType = t;
            return;
        }
    }
}

void RoadTypeTable::PassRoadTypeNames(const char* const* names) {
    std::fill(std::begin(RoadWidthArray), std::end(RoadWidthArray), 0);
    std::fill(std::begin(RoadTreeWidthArray), std::end(RoadTreeWidthArray), 0);
    for (int i = 0; names && names[i] && i < kMaxTypes; ++i) {
        matchName(i, names[i]);
    }
    findEmbankment();
}

// Matches names only once the whole walk has succeeded. The records are reloaded even when the
// table is null. The returned array belongs to this object and is overwritten by the next call.
int* RoadTypeTable::BuildTypeConversionTable(const unsigned char* nameTable, size_t size) {
    LoadRoadTypes();
    std::fill(std::begin(conversion), std::end(conversion), -1);
    resetNameTables();
    std::vector<std::string> names;
    bool ok = nameTable != nullptr && size >= 4;
    if (ok) {
        sfslib::ByteReader head(nameTable, size);
        const uint32_t groups = head.u32();
        size_t at = kNameTableHeader;
        // Reads through its own reader, so at does not move; a read past the end gives -1 and is
        // treated like a negative count.
        auto count32 = [&](size_t where) {
            sfslib::ByteReader r(nameTable, size);
            r.seek(where);
            const int32_t n = r.i32();
            return r.ok() ? n : -1;
        };
        const int32_t a = count32(at);
        // Steps over the count and its 8-byte entries: with a = 2, at goes from 98 to 118.
        ok = a >= 0 && skip(at, 4 + size_t(a) * 8, size);
        const int32_t b = ok ? count32(at) : -1;
        ok = ok && b >= 0 && skip(at, 4, size);
        std::string name;
        for (int32_t k = 0; ok && k < b; ++k) {
            ok = readName(nameTable, size, at, name) && skip(at, 4, size);
        }
        // Group 0 is walked only to find where group 1 starts, as its names vary in length. A
        // table with fewer than two groups yields no names but does not count as damaged.
        for (uint32_t g = 0; ok && g < groups && g <= uint32_t(kRoadGroup); ++g) {
            const int32_t entries = count32(at + kGroupCountAt);
            ok = entries >= 0 && skip(at, kGroupHeader, size);
            for (int32_t e = 0; ok && e < entries; ++e) {
                ok = readName(nameTable, size, at, name) && skip(at, 4, size);
                // Names beyond the 32nd are still walked but not kept, which holds i below the
                // array size in matchName.
                if (ok && g == uint32_t(kRoadGroup) && int(names.size()) < kMaxTypes) {
                    names.push_back(name);
                }
            }
        }
    }
    if (!ok) {
        corelib::WARNING("RoadManager::BuildTypeConversionTable: damaged road-type name table");
        // Drops the names read before the damage too, so no slot is filled from half a table.
        names.clear();
    }
    for (size_t i = 0; i < names.size(); ++i) {
        matchName(int(i), names[i].c_str());
    }
    findEmbankment();
    return conversion;
}
