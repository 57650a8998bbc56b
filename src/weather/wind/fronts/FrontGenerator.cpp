/*
 * Turns a square key into cloud records, one layer at a time.
 * `CLayeredFrontGenerator::GenerateSquare` runs `fillLayer` for each layer, which sets the
 * square's corner and the layer's height range, lets the lower or upper placement method call
 * `place`, and then moves the 16 cell lists into the placement list with `appendCells`. Positions
 * stay local to the square, and the corner is given to the list as its offset. The derived kinds
 * differ in how they pick cells, size clouds and decorate records.
 */
#include "weather/wind/fronts/FrontGenerator.h"

#include "weather/CloudNoise.h"
#include "weather/SquareKey.h"
#include "weather/WeatherAngles.h"
#include "weather/wind/fronts/CumulusFrontGenerator.h"
#include "weather/wind/fronts/DepthFunc.h"
#include "weather/wind/fronts/FrontSystem.h"

#include <algorithm>
#include <cmath>

namespace FrontMan {

namespace {

using CloudsMan::CNoiseGenerator;

constexpr float kFlatLayerCountFactor = 1.3f;
constexpr float kTowerThreshold = 0.5f;
constexpr float kOvercastThreshold = 0.77f;
constexpr float kWholeSquareCells = 1.5f;
constexpr float kBandHalfWidth = 0.2f;
constexpr int kMaxFlatDensity = 10;
constexpr float kRadiusFactorStep = 0.31635f;
constexpr float kRadiusFactorBase = 0.8f;
constexpr float kDenseRadiusFactor = 1.8f;
constexpr int kModulus = 359;

// Takes the next value of a shared sequence, so adding, dropping or reordering a draw changes the
// placements that follow it.
float draw() {
    return CNoiseGenerator::next();
}

int trunc32(float v) {
    return WeatherBase::WrapToInt32(static_cast<double>(v));
}

/// Clouds of a picked upper cell: trunc((r x 0.6 + 0.7) x 4 x scale).
int cellCloudCount(float scale) {
    // A draw of 0.25 gives 0.85 x 4 = 3.4, so 3 clouds; at scale 1.5 it gives 5.1, so 5.
    return trunc32((draw() * 0.6f + 0.7f) * 4.0f * scale);
}

}  // namespace

// Derived constructors run after this one and overwrite only the defaults they want different.
CBaseFrontGenerator::CBaseFrontGenerator() {
    CBaseFrontSystem::GetGeneratorDefaults(&m_type);
}

// The plain kind places nothing: it leaves the list empty and answers true without asking for
// coverage.
bool CBaseFrontGenerator::GenerateSquare(int squareKey, PlacementList* list) {
    list->Clear();
    m_list = list;
    return true;
}

// Clearing keeps the vectors' capacity, so later layers and squares can refill them without
// allocating again.
void CLayeredFrontGenerator::ResetCells() {
    for (CellList& cell : m_cells) {
        cell.records.clear();
    }
}

bool CLayeredFrontGenerator::GenerateSquare(int squareKey, PlacementList* list) {
    list->Clear();
    m_list = list;
    int count = 0;
    int coverage = m_system ? m_system->SquareCoverage(squareKey, &count) : 0;
    if (coverage == 0) {
        return false;
    }
    // Coverage 1 means the whole square lies inside, which lets the layers skip the depth test for
    // their points.
    for (int layer = 0; layer < m_system->Layers(); ++layer) {
        fillLayer(squareKey, layer, coverage == 1);
    }
    return true;
}

float CLayeredFrontGenerator::CloudSize() {
    // Ranges from 0.6 times the middle size at a draw of 0 to 1.0 times at a draw of 1.
    return ((draw() - 0.5f) * 2.0f * 0.2f + 0.8f) * MiddleCloudSize();
}

// Cells are numbered row by row: (2500, 1200) gives i = 2, j = 1 and cell 6. The clamp puts a
// point on the far edge, such as x = 4000, into the last column instead of past the array.
int CLayeredFrontGenerator::cellOf(float x, float y) {
    int i = std::clamp(trunc32(x / kCellSize), 0, kCellsPerSide - 1);
    int j = std::clamp(trunc32(y / kCellSize), 0, kCellsPerSide - 1);
    return i + j * kCellsPerSide;
}

// `Depth` takes world coordinates, so the corner is added first; `fillLayer` must have set it for
// the current square.
bool CLayeredFrontGenerator::covers(float x, float y) const {
    return m_system->Depth(static_cast<float>(m_x0) + x, static_cast<float>(m_y0) + y) <= 1.0f;
}

void CLayeredFrontGenerator::place(float x, float y, float z, float size) {
    PlacementRecord record;
    record.x = x;
    record.y = y;
    record.z = z;
    record.radius = size;
    // The cell is fixed before `Decorate` may move the record, and `Decorate` runs before the
    // record is stored, because the overcast kind checks whether the cell is still empty.
    int cell = cellOf(x, y);
    Decorate(record, cell);
    m_cells[cell].records.push_back(record);
}

// The points are not tested for coverage one by one; the callers have already accepted the cell as
// a whole.
void CLayeredFrontGenerator::placeInCell(int i, int j, int count) {
    for (int k = 0; k < count; ++k) {
        float x = (static_cast<float>(i) + draw()) * kCellSize;
        float y = (static_cast<float>(j) + draw()) * kCellSize;
        float z = m_layerBase + draw() * m_layerThickness;
        place(x, y, z, CloudSize());
    }
}

// The corner, layer base and thickness must be set before any placement, since `covers` and the
// placing methods read them from members. The cells are emptied first so that they hold one layer
// only.
void CLayeredFrontGenerator::fillLayer(int squareKey, int layer, bool whole) {
    ResetCells();
    CloudsMan::SquareIndex index = CloudsMan::UnpackSquareKey(static_cast<uint32_t>(squareKey));
    m_x0 = trunc32(CloudsMan::SquareCentreOf(index.x, kSquareSize) - kSquareSize * 0.5f);
    m_y0 = trunc32(CloudsMan::SquareCentreOf(index.y, kSquareSize) - kSquareSize * 0.5f);
    m_firstLayer = layer == 0;
    const bool flat = layer < m_system->FlatLayers();
    // With a draw of 0 an upper layer gets 59 (59.5 truncated) and a flat one 77 (59.5 x 1.3 =
    // 77.35).
    float n = ((draw() - 0.5f) * 0.3f + 1.0f) * static_cast<float>(kBaseCloudCount);
    m_layerCount = trunc32(flat ? n * kFlatLayerCountFactor : n);
    m_list->Reserve(m_layerCount);
    m_layerThickness = m_system->GetLayerHeight(layer, &m_layerBase);
    m_list->SetOffset(static_cast<float>(m_x0), static_cast<float>(m_y0));
    if (flat) {
        placeLowerLayer(m_layerCount, whole);
    } else {
        // Thunderstorm and overcast layers ignore the count and fill by cell, so for them it only
        // sizes the reserve; a flat overcast takes it as its number of candidates.
        PlaceUpperLayer(layer, m_layerCount, whole);
    }
    appendCells(whole);
    m_list->CloseGroupIfAny();
}

void CLayeredFrontGenerator::placeLowerLayer(int count, bool whole) {
    for (int k = 0; k < count; ++k) {
        float x = draw() * kSquareSize;
        float y = draw() * kSquareSize;
        float z = m_layerBase + draw() * m_layerThickness;
        // All four draws are made before the coverage test, so a rejected candidate uses as much
        // of the sequence as a kept one.
        float s = CloudSize();
        if (whole || covers(x, y)) {
            place(x, y, z, s);
        }
    }
}

// Runs once the layer is fully placed, because the base is the record with the smallest horizontal
// distance to the cell's centre. On a tie the earlier record wins. Records of a partly covered
// square also carry `kKeepRadius`.
void CLayeredFrontGenerator::appendCells(bool whole) {
    const uint8_t keep = whole ? 0 : kKeepRadius;
    for (int cell = 0; cell < kCellsPerSide * kCellsPerSide; ++cell) {
        const auto& records = m_cells[cell].records;
        if (records.empty()) {
            continue;
        }
        const float cx = (static_cast<float>(cell % kCellsPerSide) + 0.5f) * kCellSize;
        const float cy = (static_cast<float>(cell / kCellsPerSide) + 0.5f) * kCellSize;
        size_t base = 0;
        float best = 0;
        for (size_t k = 0; k < records.size(); ++k) {
            float dx = records[k].x - cx, dy = records[k].y - cy;
            float d = dx * dx + dy * dy;
            if (k == 0 || d < best) {
                best = d;
                base = k;
            }
        }
        PlacementRecord first = records[base];
        first.flags = kBasePart | keep;
        m_list->Append(first);
        for (size_t k = 0; k < records.size(); ++k) {
            if (k != base) {
                PlacementRecord child = records[k];
                child.flags = kChildPart | keep;
                m_list->Append(child);
            }
        }
    }
}

CEllipticFrontGenerator_Thunder::CEllipticFrontGenerator_Thunder() {
    m_type.frontPartScale = 700.0f;
    m_type.baseRDisp = 2.5f;
    m_type.matDensity = 0.275f;
    m_type.neighbourAbsorption = 0.95f;
    m_type.perSquare = 0;
    m_type.dzZRatio = 0.2f;
    m_type.planeDisp = 2;
}

float CEllipticFrontGenerator_Thunder::getFrontBase() const {
    return m_system ? m_system->BaseHeight() : 0.0f;
}

// For cell (2, 2) both angles are 30 degrees, and 0.5 x (0.5 + 1 + 0.5 + 1) = 1.5. From index 24
// on the angle wraps: 360 mod 359 = 1.
float CEllipticFrontGenerator_Thunder::CellValue(int i, int j) const {
    int a = (15 * i) % kModulus;
    int b = (15 * j) % kModulus;
    using WeatherBase::SinWholeDegrees;
    return 0.5f * (SinWholeDegrees(b) + SinWholeDegrees(3 * b) + SinWholeDegrees(a) + SinWholeDegrees(3 * a));
}

void CEllipticFrontGenerator_Thunder::Decorate(PlacementRecord& record, int cell) {
    record.kind = kDynamicPart;
    record.shade = 0;
}

void CEllipticFrontGenerator_Thunder::PlaceUpperLayer(int layer, int count, bool whole) {
    // Zero for the first layer above the flat ones, then one `TowerStep` more per layer. Cell (2,
    // 2), with value 1.5, is filled while this stays below 1.0.
    const float height = static_cast<float>(layer - m_system->FlatLayers()) * m_system->TowerStep();
    // Distance from the front's centre to the square's corner, counted in cells. The absolute
    // value keeps the indices from going negative, and with them the remainders in `CellValue`. A
    // distance of 6500 m gives 6.5, so columns 0 and 1 read indices 6 and 7.
    const float offX = std::fabs(m_system->CentreX() - static_cast<float>(m_x0)) / kCellSize;
    const float offY = std::fabs(m_system->CentreY() - static_cast<float>(m_y0)) / kCellSize;
    for (int j = 0; j < kCellsPerSide; ++j) {
        for (int i = 0; i < kCellsPerSide; ++i) {
            // One point, the cell's corner nearest the square's origin, decides for the whole
            // cell.
            if (!whole && !covers(static_cast<float>(i) * kCellSize, static_cast<float>(j) * kCellSize)) {
                continue;
            }
            int ci = trunc32(offX + static_cast<float>(i));
            int cj = trunc32(offY + static_cast<float>(j));
            if (!(CellValue(ci, cj) - height > kTowerThreshold)) {
                continue;
            }
            placeInCell(i, j, cellCloudCount(1.0f));
        }
    }
}

CEllipticFrontGenerator_Overcast::CEllipticFrontGenerator_Overcast() {
    m_type.frontPartScale = 450.0f;
    m_type.baseRDisp = 2.5f;
    m_type.matDensity = 0.275f;
    m_type.neighbourAbsorption = 0.95f;
    m_type.perSquare = 10;
}

void CEllipticFrontGenerator_Overcast::Configure(const FrontDefinition& definition) {
    m_frontBase = definition.baseHeight;
    m_thickness = definition.thickness;
    // A front without thickness gets 0 here, which makes its shade 0 instead of dividing by zero.
    m_inverseThickness = definition.thickness != 0 ? 1.0f / definition.thickness : 0.0f;
}

// Cell (1, 1) gives 96 degrees and about 0.99, above the 0.77 threshold; cell (0, 1) gives 23
// degrees and about 0.39, so it stays empty.
float CEllipticFrontGenerator_Overcast::CellValue(int i, int j) const {
    return std::fabs(WeatherBase::SinWholeDegrees((73 * i + 23 * j) % kModulus));
}

void CEllipticFrontGenerator_Overcast::Decorate(PlacementRecord& record, int cell) {
    record.kind = kPlainPart;
    // The first cloud of a cell is moved to the cell's centre. Its distance there is 0, so
    // `appendCells` picks it as the base.
    if (cellEmpty(cell)) {
        record.x = (static_cast<float>(cell % kCellsPerSide) + 0.5f) * kCellSize;
        record.y = (static_cast<float>(cell / kCellsPerSide) + 0.5f) * kCellSize;
    }
    // Height within the front as a fraction: base 1000, thickness 500 and z 1250 give 0.5.
    record.shade = (record.z - m_frontBase) * m_inverseThickness;
}

void CEllipticFrontGenerator_Overcast::PlaceUpperLayer(int layer, int count, bool whole) {
    const float offX = std::fabs(m_system->CentreX() - static_cast<float>(m_x0)) / kCellSize;
    const float offY = std::fabs(m_system->CentreY() - static_cast<float>(m_y0)) / kCellSize;
    for (int j = 0; j < kCellsPerSide; ++j) {
        for (int i = 0; i < kCellsPerSide; ++i) {
            if (!whole && !covers(static_cast<float>(i) * kCellSize, static_cast<float>(j) * kCellSize)) {
                continue;
            }
            int ci = trunc32(offX + static_cast<float>(i));
            int cj = trunc32(offY + static_cast<float>(j));
            if (!(CellValue(ci, cj) > kOvercastThreshold)) {
                continue;
            }
            // Cells of a fully covered square get half as many clouds again.
            placeInCell(i, j, cellCloudCount(whole ? kWholeSquareCells : 1.0f));
        }
    }
}

CEllipticFrontGenerator_FlatOvercast::CEllipticFrontGenerator_FlatOvercast() {
    m_type.matDensity = 0.25f;
}

void CEllipticFrontGenerator_FlatOvercast::Configure(const FrontDefinition& definition) {
    CEllipticFrontGenerator_Overcast::Configure(definition);
    const int n = definition.flatDensity;
    m_density = n;
    // The bracket runs through 1, 2, 3 and starts over, in step with the flat layer count (n - 1)
    // / 3 that `layerCounts` derives. Density 5 gives 2 x 0.31635 + 0.8 = 1.4327, while density 7
    // falls back to 1.11635 as another flat layer is added.
    m_radiusFactor = n < kMaxFlatDensity
                         ? static_cast<float>(n - 3 * ((n - 1) / 3)) * kRadiusFactorStep + kRadiusFactorBase
                         : kDenseRadiusFactor;
    m_value = 0.8f - static_cast<float>(n) * 0.01f;
}

void CEllipticFrontGenerator_FlatOvercast::getType(CloudsMan::SCloudTypeParams* out) const {
    *out = m_type;
    // Scales the copy, not `m_type`, so repeated calls do not compound. Density 5 gives a factor
    // of 0.505 and density 10 the full 1.0.
    out->matDensity *= static_cast<float>(m_density) * 0.099f + 0.01f;
}

float CEllipticFrontGenerator_FlatOvercast::CloudSize() {
    return ((draw() - 0.5f) * 3.0f * 0.2f + 0.8f) * MiddleCloudSize();
}

// Full depth is kept whatever the threshold. Otherwise the candidate is kept above the band,
// dropped below it and decided by a draw inside it: d = 0.6 with t = 0.5 is kept when the draw is
// under 0.3 / 0.4 = 0.75.
bool CEllipticFrontGenerator_FlatOvercast::KeepCandidate(float d, float t) {
    if (d >= 1.0f) {
        return true;
    }
    float e = d - t;
    if (e > kBandHalfWidth) {
        return true;
    }
    if (e < -kBandHalfWidth) {
        return false;
    }
    return draw() < (e + kBandHalfWidth) / (2.0f * kBandHalfWidth);
}

void CEllipticFrontGenerator_FlatOvercast::PlaceUpperLayer(int layer, int count, bool whole) {
    const int upper = m_system->Layers() - m_system->FlatLayers();
    // The layer number includes the flat layers below. With 2 flat layers of 5, layers 2, 3 and 4
    // get thresholds of 0.67, 1 and 1.33, and at 1.33 only candidates of full depth remain.
    const float t = upper > 0 ? static_cast<float>(layer) / static_cast<float>(upper) : 0.0f;
    for (int k = 0; k < count; ++k) {
        float x = draw() * kSquareSize;
        float y = draw() * kSquareSize;
        float z = m_layerBase + draw() * m_layerThickness;
        float s = CloudSize();
        // `KeepCandidate` comes first, so any draw it makes is spent whether or not the front
        // covers the point.
        if (KeepCandidate(HarmonicDepth().Value(x, y), t) && (whole || covers(x, y))) {
            place(x, y, z, s);
        }
    }
}

bool CEllipticFrontGenerator_FlatOvercast::GenerateSquare(int squareKey, PlacementList* list) {
    bool answer = CEllipticFrontGenerator_Overcast::GenerateSquare(squareKey, list);
    // Runs over the finished list, after the bases have been chosen, and replaces the plain kind
    // set by `Decorate`. When the front misses the square the list is empty and nothing is
    // changed.
    for (int k = 0; k < list->RecordCount(); ++k) {
        PlacementRecord& record = list->Record(k);
        record.kind = kFixedPart;
        record.radius *= m_radiusFactor;
    }
    return answer;
}

// Must name the same types as `MakeFrontGenerator`: `ActivateElliptic` relies on this answer and
// uses the generator without a null test.
bool HasFrontGenerator(int generatorType) {
    return generatorType == kThunderGenerator || generatorType == kOvercastGenerator ||
           generatorType == kFlatOvercastGenerator || generatorType == kCumulusGenerator;
}

std::unique_ptr<CBaseFrontGenerator> MakeFrontGenerator(int generatorType) {
    switch (generatorType) {
        case kThunderGenerator:
            return std::make_unique<CEllipticFrontGenerator_Thunder>();
        case kOvercastGenerator:
            return std::make_unique<CEllipticFrontGenerator_Overcast>();
        case kFlatOvercastGenerator:
            return std::make_unique<CEllipticFrontGenerator_FlatOvercast>();
        case kCumulusGenerator:
            return std::make_unique<CEllipticFrontGenerator_Cumulus>();
        default:
            return nullptr;
    }
}

}  // namespace FrontMan
