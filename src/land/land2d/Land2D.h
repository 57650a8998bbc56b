#pragma once
/// The 2D navigation map: the terrain drawn as a flat picture for the host's map screen, a grid of image
/// tiles placed in world coordinates and scrolled and zoomed by the host's 2D camera.
///
/// The tiles are named after the corner tile, "<folder>/<letter><level>_<row>-<column>.<ext>", whose row and
/// column are the last of the grid. At a level of 0 or more each tile covers 8192 << level world units and
/// the grid starts at world (8192, 8192); tiles load when they come into view and are released once more
/// than a tile beyond it. Texture coordinate v = 0 is a tile's south edge. A map of a level below 0 spreads
/// its tiles over the world size given to `init` and loads nothing while drawing.
///
/// The tile textures, the vertex buffer "Land2D" (four vertices of 20 bytes a tile) and the visible list
/// are device resources (priority 0). The program "land2dShader", its vertex declaration, the clip
/// rectangle "_cam_rltb" and the pass render state are shared by every map and live while one exists.
/// Render thread only.

#include "context/DeviceResources.h"
#include "core/String.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace corelib {

class I_Texture;
class I_VertexBuffer;
class TexParameters_t;

class Land2D : public accessorContext {
public:
    static constexpr int kPriority = 0;
    static constexpr int kVertexBytes = 20;
    static constexpr int kTileBytes = 4 * kVertexBytes;
    static constexpr double kBlockSize = 8192.0;

    Land2D();
    ~Land2D() override;
    Land2D(const Land2D&) = delete;
    Land2D& operator=(const Land2D&) = delete;

    /// Keeps the corner tile's name (when given) and the world size; loads nothing.
    bool init(const char* mapName, double worldSizeX, double worldSizeY);
    /// Drops every tile and lays the grid out again from the corner tile; false when it does not load.
    bool reload();
    /// Picks the tiles in view of the host's 2D camera (screen = (world - offset) x scale), loads and
    /// releases tiles and fills the vertex buffer.
    void prerender(float camWorldScale, float camWorldXOffset, float camWorldYOffset, float camRight, float camLeft,
                   float camTop, float camBottom);
    /// Draws the tiles `prerender` picked.
    void renderWorld();
    /// Releases the loaded tiles; with destroyArray also the parameter file and the tile table.
    void freeTextures(bool destroyArray);
    /// The map's width in pixels: 2 x (128 - size reduction) x tiles in x.
    int pixelsX() const;
    /// True while there is no tile table.
    bool destroyed() const { return !m_tiles; }

    /// Device resources: allocated (the tiles laid out first when there is no table), or released with the
    /// tiles and the shared program.
    void RestoreDevice();
    void ReleaseDevice();

    double WorldDx = 1.0;
    double WorldDy = 1.0;

    // What the drawing and its tests read.
    int level() const { return m_level; }
    int tilesX() const { return m_tilesX; }
    int tilesY() const { return m_tilesY; }
    double yOffset() const { return m_yOffset; }
    /// The table index of tile (row, column).
    int tileIndex(int row, int column) const { return (m_tilesY - row - 1) * m_tilesX + column; }
    /// The loaded texture of a table entry, or null.
    I_Texture* tile(int index) const;
    int loadedTiles() const;
    const std::vector<int>& visibleTiles() const { return m_visible; }
    /// The file of tile (row, column).
    std::string tileName(int row, int column) const;
    /// The shared clip rectangle (right, left, top, bottom).
    static const float* clipRectangle();
    /// The shared texture-coordinate inset (first, last).
    static const float* insets();

private:
    bool layOutTiles();
    bool parseCornerName(int& lastRow, int& lastColumn);
    void loadTile(int index, const char* name);
    void releaseTile(int index);
    void releaseRow(int row);
    void releaseTable();
    void setClipRectangle(float camWorldScale, float camWorldXOffset, float camWorldYOffset, float camRight,
                          float camLeft, float camTop, float camBottom);
    void streamedTiles(float* vertices, float scale, float xOffset, float yOffset, float right, float left,
                       float top, float bottom);
    void fixedTiles(float* vertices, float scale, float xOffset, float yOffset, float right, float left, float top,
                    float bottom);
    void addQuad(float* vertices, int index, float x0, float y0, float x1, float y1, bool southUp);
    void sizeVertexBuffer();
    /// This map's device resources and tiles; the shared program stays.
    void releaseOwn();

    std::string m_mapName;
    double m_worldX = 0.0;
    double m_worldY = 0.0;
    double m_spare[2] = {};
    int m_level = -1;
    int m_tilesX = 0;
    int m_tilesY = 0;
    int m_tileWidth = 0;
    int m_tileHeight = 0;
    int m_horizontalMargin = 0;
    int m_verticalMargin = 0;
    double m_yOffset = 0.0;
    std::unique_ptr<std::vector<I_Texture*>> m_tiles;
    TexParameters_t* m_parameters = nullptr;
    std::vector<int> m_visible;
    bool m_visibleAllocated = false;
    I_VertexBuffer* m_vertexBuffer = nullptr;
    uint32_t m_vertexBytes = 0;
    bool m_holdsShared = false;
};

}  // namespace corelib
