#pragma once
/// What the forest reads of the landscape: whether a block's trees are available, the tree records of one
/// 256 m tile and the ground height. `HeightFieldForestLand` answers from the landscape's height field;
/// tests give the forest a land of their own. Every query is read-only and may come from many tasks at
/// once.

class HFLand;

class ForestLand {
public:
    /// Fields of one tree record (five 32-bit values): species number (int32), x and y in metres from the
    /// tile's lower corner, heading in degrees, one value the forest does not read.
    static constexpr int kRecordValues = 5;
    /// The most records of one tile.
    static constexpr int kMaxTileRecords = 2049;

    virtual ~ForestLand() = default;
    /// Block (i, j) exists on the 48 x 48 grid, has its data loaded and has a forest.
    virtual bool BlockHasTrees(int i, int j) const = 0;
    /// The records of world tile (tx, ty) (the tile of forest cell (tx, ty)), at most maxRecords; their count.
    virtual int TileTrees(int tx, int ty, float* out, int maxRecords) const = 0;
    /// Ground height at a world point; negative where there is no ground data yet.
    virtual float GroundHeight(float x, float y) const = 0;
};

class HeightFieldForestLand final : public ForestLand {
public:
    explicit HeightFieldForestLand(HFLand* land) : m_land(land) {}
    bool BlockHasTrees(int i, int j) const override;
    int TileTrees(int tx, int ty, float* out, int maxRecords) const override;
    float GroundHeight(float x, float y) const override;

private:
    HFLand* m_land;
};
