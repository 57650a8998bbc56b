#pragma once
/// The cumulus front generator: a field of frontal cumulus clouds scattered over each square the front
/// covers (a partly covered square only when its centre is inside), as many as the mean of five draws times
/// the front's cloud density. Each cloud is laid out in tiers and its parts are sorted into one list per base
/// part, each base first; every cloud is one group of the placement list.

#include "weather/wind/fronts/FrontGenerator.h"
#include "weather/wind/fronts/FrontalCumulusLayout.h"

namespace FrontMan {

class CEllipticFrontGenerator_Cumulus : public CEllipticFrontGenerator {
public:
    CEllipticFrontGenerator_Cumulus();

    void Configure(const FrontDefinition& definition) override;
    float getFrontBase() const override;
    float CellValue(int i, int j) const override { return 1.0f; }
    bool GenerateSquare(int squareKey, PlacementList* list) override;

    int CloudDensity() const { return m_type.perSquare; }

private:
    void layOutCloud(float x, float y, float z, float size, float width);
    void sortIntoBaseLists();

    float m_radialScale = 0;
    std::vector<LaidPart> m_parts;
    std::vector<std::vector<int>> m_baseLists;
};

}  // namespace FrontMan
