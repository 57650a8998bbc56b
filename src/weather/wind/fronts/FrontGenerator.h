#pragma once
/// Front generators decide where the clouds of a front stand. For each 4000 m square that the front covers,
/// a generator fills a placement list: thunderstorm towers and overcast layers fill the square layer by
/// layer (one group per layer), cutting it into 4 x 4 cells of 1000 m; each cell's clouds join the group with
/// the one nearest the cell's centre first, as its base. Lower (flat) layers are scattered over the square;
/// upper layers only fill the cells that a cell function picks (thunderstorm towers thin out with height). A
/// flat overcast thins its upper layers by a harmonic depth function. Every draw comes from the shared noise
/// table, so a square is always filled the same way.
///
/// Render thread only; the cell lists are reused from square to square.

#include "weather/CloudTypeParams.h"
#include "weather/wind/fronts/FrontDefinition.h"
#include "weather/wind/fronts/PlacementList.h"

#include <memory>
#include <vector>

namespace FrontMan {

class CEllipticFrontSystem;

class CBaseFrontGenerator {
public:
    static constexpr int kCellsPerSide = 4;
    static constexpr float kCellSize = 1000.0f;
    static constexpr float kSquareSize = 4000.0f;
    static constexpr int kBaseCloudCount = 70;

    /// Starts from the front systems' generator defaults.
    CBaseFrontGenerator();
    virtual ~CBaseFrontGenerator() = default;

    /// The cloud type record as the frontal cloud builder reads it.
    virtual void getType(CloudsMan::SCloudTypeParams* out) const { *out = m_type; }
    /// The base height of the front's cloud layer (0 for the plain kind).
    virtual float getFrontBase() const { return 0; }
    virtual float getFrontValue3() const { return 1.0f; }
    virtual float getFrontThickness() const { return 0; }
    /// The cell function that picks the cells of the upper layers.
    virtual float CellValue(int i, int j) const { return 0; }
    /// Fills the list with the clouds of a square; false when the front does not touch it.
    virtual bool GenerateSquare(int squareKey, PlacementList* list);

    /// Takes the values of the definition that this kind uses.
    virtual void Configure(const FrontDefinition& definition) {}
    void SetSystem(CEllipticFrontSystem* system) { m_system = system; }
    CEllipticFrontSystem* System() const { return m_system; }
    CloudsMan::SCloudTypeParams& TypeRecord() { return m_type; }
    const CloudsMan::SCloudTypeParams& TypeRecord() const { return m_type; }
    float MiddleCloudSize() const { return m_type.frontPartScale; }

protected:
    CloudsMan::SCloudTypeParams m_type;
    PlacementList* m_list = nullptr;
    CEllipticFrontSystem* m_system = nullptr;
    int m_x0 = 0;
    int m_y0 = 0;
    int m_layerCount = 0;
    bool m_firstLayer = false;
    float m_layerBase = 0;
    float m_layerThickness = 0;
};

/// The plain elliptic kind.
class CEllipticFrontGenerator : public CBaseFrontGenerator {};

/// Generators that fill a square layer by layer.
class CLayeredFrontGenerator : public CEllipticFrontGenerator {
public:
    bool GenerateSquare(int squareKey, PlacementList* list) override;

    /// Empties the 16 cell lists.
    void ResetCells();

protected:
    struct CellList {
        std::vector<PlacementRecord> records;
    };

    /// Cloud size of one placed cloud.
    virtual float CloudSize();
    /// Gives the record its kind and shade (and moves it where the kind wants it).
    virtual void Decorate(PlacementRecord& record, int cell) = 0;
    /// Fills an upper layer.
    virtual void PlaceUpperLayer(int layer, int count, bool whole) = 0;

    void fillLayer(int squareKey, int layer, bool whole);
    void placeLowerLayer(int count, bool whole);
    /// Puts a cloud at square-local (x, y, z) into its cell's list.
    void place(float x, float y, float z, float size);
    /// Puts count clouds at random points of upper cell (i, j), between the layer's base and top.
    void placeInCell(int i, int j, int count);
    /// Whether the front covers the square-local point (depth at most 1).
    bool covers(float x, float y) const;
    void appendCells(bool whole);
    bool cellEmpty(int cell) const { return m_cells[cell].records.empty(); }
    static int cellOf(float x, float y);

    CellList m_cells[kCellsPerSide * kCellsPerSide];
};

class CEllipticFrontGenerator_Thunder : public CLayeredFrontGenerator {
public:
    CEllipticFrontGenerator_Thunder();
    float getFrontBase() const override;
    /// T(i, j) = (sin b + sin 3b + sin a + sin 3a) / 2, a = 15 i mod 359, b = 15 j mod 359 (whole degrees).
    float CellValue(int i, int j) const override;

protected:
    void Decorate(PlacementRecord& record, int cell) override;
    void PlaceUpperLayer(int layer, int count, bool whole) override;
};

class CEllipticFrontGenerator_Overcast : public CLayeredFrontGenerator {
public:
    CEllipticFrontGenerator_Overcast();
    void Configure(const FrontDefinition& definition) override;
    float getFrontBase() const override { return m_frontBase; }
    float getFrontValue3() const override { return m_value; }
    float getFrontThickness() const override { return m_thickness; }
    /// O(i, j) = |sin((73 i + 23 j) mod 359)| (whole degrees).
    float CellValue(int i, int j) const override;

protected:
    void Decorate(PlacementRecord& record, int cell) override;
    void PlaceUpperLayer(int layer, int count, bool whole) override;

    float m_frontBase = 0;
    float m_thickness = 0;
    float m_inverseThickness = 0;
    float m_value = 0.8f;
};

class CEllipticFrontGenerator_FlatOvercast : public CEllipticFrontGenerator_Overcast {
public:
    CEllipticFrontGenerator_FlatOvercast();
    void Configure(const FrontDefinition& definition) override;
    /// The record with its material density scaled by the flat density.
    void getType(CloudsMan::SCloudTypeParams* out) const override;
    bool GenerateSquare(int squareKey, PlacementList* list) override;

    float RadiusFactor() const { return m_radiusFactor; }
    int FlatDensity() const { return m_density; }
    /// Whether a candidate of depth d stays in the upper layer with threshold t; draws once inside the
    /// transition band.
    static bool KeepCandidate(float d, float t);

protected:
    float CloudSize() override;
    void PlaceUpperLayer(int layer, int count, bool whole) override;

private:
    float m_radiusFactor = 1.8f;
    int m_density = 0;
};

/// Whether a generator type has a generator.
bool HasFrontGenerator(int generatorType);
/// The generator of a type, or null.
std::unique_ptr<CBaseFrontGenerator> MakeFrontGenerator(int generatorType);

}  // namespace FrontMan
