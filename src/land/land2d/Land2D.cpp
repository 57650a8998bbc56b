/*
 * Turns the host's 2D camera into textured quads, one for each visible tile, in two steps a frame.
 * `prerender` writes the quads into the vertex buffer and the tile indices into `m_visible` in the
 * same order, and `renderWorld` then draws from that pair. `reload` derives the grid and the
 * tiles' world size from the corner tile's name and image; `RestoreDevice` calls it when there is
 * no table, then makes the buffer and the shared program. The shared block is one for the process,
 * so its clip rectangle, insets and reduction are those of the map that wrote them last.
 */
#include "land/land2d/Land2D.h"

#include "HAL/d3d11/Shader.h"
#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/Texture.h"
#include "HAL/d3d11/TextureManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "HAL/d3d11/VertexBuffer.h"
#include "HAL/d3d11/VertexDeclaration.h"
#include "context/Context.h"
#include "core/Error.h"
#include "core/FObj.h"
#include "land/HFLand.h"
#include "land/Landscape.h"
#include "render/MatRenderState.h"
#include "render/ShaderParamTypes.h"
#include "render/TexParameters.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace corelib {
namespace {

constexpr const char* kMapMark = "navmap";
constexpr const char* kParametersBase = "$core/painters/a.a";
constexpr const char* kParametersFile = "Land2dMap.tep";
constexpr const char* kProgramName = "land2dShader";
constexpr const char* kVertexShader = "$core/shaders/land2dVS";
constexpr const char* kPixelShader = "$core/shaders/SimpleTexPS";
constexpr const char* kCamClipDefine = "-DUSE_CAMCLIP";
constexpr const char* kBufferName = "Land2D";
constexpr const char* kBlankTexture = "$$BlackTexture";
constexpr int kVertexStage = 0, kPixelStage = 1;
constexpr uint32_t kBufferUsage = 0x200;  // dynamic
constexpr int kNominalHalfTile = 128;
// Taken from the half tile of 128 on both sides: 0 gives a tile of 256 pixels, 4 gives 248 and 64
// gives 128.
constexpr int kLoadedReduction = 0, kUnloadedReduction = 4, kZeroWidthReduction = 64;
constexpr float kUnloadedFirst = 1.0f / 64.0f, kUnloadedLast = 63.0f / 64.0f;

/// What every map shares: the program and its declaration, the clip rectangle, the texture-coordinate
/// inset, the tile-size reduction and the pass render state. It lives while a map holds it.
struct Shared {
    halShaderProgram2* program = nullptr;
    halVertexDeclaration* declaration = nullptr;
    float clip[4] = {};  ///< right, left, top, bottom
    float inset[2] = {kUnloadedFirst, kUnloadedLast};
    int reduction = kUnloadedReduction;
    MatRenderState_t state;
    int holders = 0;
    bool stateBuilt = false;
};

// Built on the first call. The `Land2D` constructor makes that call, so the block is complete
// before any map is and outlives even a map with static storage.
Shared& shared() {
    static Shared s;
    return s;
}

// Sets the defaults once only. `renderWorld` calls this every frame, and a second `SetDefaults`
// would undo the depth test and cull mode that `RestoreDevice` sets.
void buildState(Shared& s) {
    if (!s.stateBuilt) {
        s.state.SetDefaults();
        s.stateBuilt = true;
    }
}

// Both pointers become null even when a manager is gone, so a later `createProgram` starts afresh.
// A second call finds nothing left of the program, which matters because each map's
// `ReleaseDevice` comes here.
void releaseProgram(Shared& s) {
    if (s.declaration && VAMan) {
        VAMan->DeleteVertexDeclaration(&s.declaration);
    }
    s.declaration = nullptr;
    if (s.program) {
        ReleaseShaderProgram(s.program);
    }
    s.program = nullptr;
    s.state.ReleaseStateBlocks();
}

void createProgram(Shared& s) {
    // The first map to be restored builds the program; the others find it and return. Without the
    // managers or the context nothing is made, and `renderWorld` then draws nothing.
    if (s.program || !g_ShaderManager || !context || !VAMan) {
        return;
    }
    ShaderMacros defines = context->getShaderMacros();
    String_<char, 32> vertexDefines = defines[kVertexStage];
    vertexDefines.append(kCamClipDefine);
    String_<char, 32> pixelDefines = defines[kPixelStage];
    pixelDefines.append(kCamClipDefine);
    halShader2* vertex = g_ShaderManager->createShader(kVertexShader, kVertexStage, vertexDefines, 1);
    halShader2* pixel = g_ShaderManager->createShader(kPixelShader, kPixelStage, pixelDefines, 1);
    s.program = g_ShaderManager->AddProgram(kProgramName, vertex, pixel, nullptr, nullptr, nullptr, nullptr, 0);
    // Without a drawable vertex shader there is no declaration, which `renderWorld` takes as a
    // reason to draw nothing.
    if (!s.program || !vertex || !vertex->IsDrawable()) {
        return;
    }
    HALVERTEXELEMENT elements[3];
    elements[0].stream = 0;
    elements[0].offset = 0;
    elements[0].type = HALDECLTYPE_FLOAT3;
    elements[0].usage = HALDECLUSAGE_POSITION;
    elements[1].stream = 0;
    // The position takes three floats, 12 bytes, and the texture coordinate two more, 8 bytes:
    // together the 20 of `kVertexBytes`. `addQuad` writes the same five floats, so the two must
    // change together.
    elements[1].offset = 12;
    elements[1].type = HALDECLTYPE_FLOAT2;
    elements[1].usage = HALDECLUSAGE_TEXCOORD;
    s.declaration = VAMan->CreateVertexDeclaration(elements, vertex, nullptr);
}

/// Sets a parameter the shader declares; one of that name and another type is fatal.
void setParam(halShader2* shader, const char* name, int kind, const void* value) {
    if (!shader) {
        return;
    }
    if (shader->FindParameter(name, kind)) {
        shader->SetParameter(name, kind, value, 1);
        return;
    }
    // One texture name can be declared both as a sampler and as a resource view, so for a texture
    // kind the other texture kinds are no mismatch. A name declared under no type at all is passed
    // over silently.
    const bool texture = IsTextureParamType(kind);
    for (int other = SPT_BOOL; other <= SPT_RESOURCEVIEW; ++other) {
        if (other == kind || (texture && IsTextureParamType(other))) {
            continue;
        }
        if (shader->FindParameter(name, other)) {
            CoreERROR("set: Shader parameter type mismatch: %s", name);
        }
    }
}

void setTexture(halShader2* shader, const char* name, I_Texture* texture) {
    if (!shader) {
        return;
    }
    setParam(shader, name, SPT_SAMPLER, texture);
    // The resource view is optional and is set only where the shader declares it; the sampler
    // above goes through the type check.
    if (shader->FindParameter(name, SPT_RESOURCEVIEW)) {
        shader->SetParameter(name, SPT_RESOURCEVIEW, texture, 1);
    }
}

/// The loaded block range's far corner, when a landscape exists.
bool loadedFarCorner(int& iMax, int& jMax) {
    // On false both outputs keep the caller's values. The near corner is read only because the
    // call returns all four numbers.
    land::TLandscape* landscape = land::globalLandscape();
    I_HFLand* heights = landscape ? landscape->GetHFLand() : nullptr;
    if (!heights) {
        return false;
    }
    int i0 = 0, j0 = 0;
    heights->GetLoadedBlocks(&i0, &j0, &iMax, &jMax);
    return true;
}

}  // namespace

Land2D::Land2D() : accessorContext(kPriority) {
    Register();
    // The callbacks get the target back as a `void*`, so it must be stored as a `Land2D*` for
    // their casts to be right.
    node().target = this;
    node().release = [](void* map) { static_cast<Land2D*>(map)->ReleaseDevice(); };
    node().restore = [](void* map) { static_cast<Land2D*>(map)->RestoreDevice(); };
    ++shared().holders;
    m_holdsShared = true;
}

Land2D::~Land2D() {
    releaseOwn();
    Unregister();
    // The last map takes the shared program with it. Clearing `stateBuilt` makes the next first
    // map begin with default render state again.
    if (m_holdsShared && --shared().holders == 0) {
        releaseProgram(shared());
        shared().stateBuilt = false;
    }
}

// ---- the map and its tiles

bool Land2D::init(const char* mapName, double worldSizeX, double worldSizeY) {
    if (mapName) {
        m_mapName = mapName;
    }
    m_worldX = worldSizeX;
    m_worldY = worldSizeY;
    m_spare[0] = m_spare[1] = 0.0;
    return true;
}

// Reads fixed character positions of the file name after the last slash, and `atoi` stops at the
// first non-digit. For "n2_03-05.dds" the level is 2, the last row 3 and the last column 5, so the
// grid has 4 rows and 6 columns. A base name of six characters or fewer is refused before
// `m_level` is touched.
bool Land2D::parseCornerName(int& lastRow, int& lastColumn) {
    const size_t slash = m_mapName.find_last_of("/\\");
    const std::string base = slash == std::string::npos ? m_mapName : m_mapName.substr(slash + 1);
    constexpr size_t kLevelAt = 1, kRowAt = 3, kColumnAt = 6;
    if (base.size() <= kColumnAt) {
        return false;
    }
    // One digit of level and two of row and column: a larger number is no corner tile's name, and would
    // size the tile table or the tiles' world size past anything a map has.
    constexpr int kMostLevel = 9, kMostIndex = 99;
    m_level = std::atoi(base.c_str() + kLevelAt);
    lastRow = std::atoi(base.c_str() + kRowAt);
    lastColumn = std::atoi(base.c_str() + kColumnAt);
    return m_level <= kMostLevel && lastRow >= 0 && lastColumn >= 0 && lastRow <= kMostIndex &&
           lastColumn <= kMostIndex;
}

bool Land2D::layOutTiles() {
    Shared& s = shared();
    // Until the corner tile has loaded, the shared values are the ones for no image; a failure
    // further down leaves them so.
    s.inset[0] = kUnloadedFirst;
    s.inset[1] = kUnloadedLast;
    s.reduction = kUnloadedReduction;
    if (m_mapName.find(kMapMark) == std::string::npos) {
        return false;
    }
    char path[FObj::kNameBuffer];
    if (FObj::MakeFullName(kParametersBase, kParametersFile, path, sizeof path)) {
        m_parameters = dynamic_cast<TexParameters_t*>(FObj::Get(path));
    }
    int lastRow = 0, lastColumn = 0;
    if (!parseCornerName(lastRow, lastColumn)) {
        return false;
    }
    m_tilesY = lastRow + 1;
    m_tilesX = lastColumn + 1;
    m_tiles = std::make_unique<std::vector<I_Texture*>>(size_t(m_tilesX) * size_t(m_tilesY), nullptr);
    // The table begins with the last row, so the corner tile's index is simply its column: 5 for
    // row 3, column 5 of a 4 x 6 grid.
    const int corner = tileIndex(lastRow, lastColumn);
    loadTile(corner, m_mapName.c_str());
    I_Texture* loaded = tile(corner);
    if (!loaded) {
        return false;
    }
    s.inset[0] = 0.0f;
    s.inset[1] = 1.0f;
    s.reduction = loaded->GetWidth() == 0 ? kZeroWidthReduction : kLoadedReduction;
    m_tileWidth = int(loaded->GetWidth());
    m_tileHeight = int(loaded->GetHeight());
    m_horizontalMargin = 0;
    // Rows missing from the image up to the next multiple of its width. A tile 256 wide and 192
    // high gives a rest of 192 and a margin of 64; a square tile gives 0. The width test keeps the
    // remainder from dividing by zero.
    const int rest = m_tileWidth > 0 ? m_tileHeight % m_tileWidth : 0;
    m_verticalMargin = rest != 0 ? m_tileWidth - rest : 0;
    return true;
}

bool Land2D::reload() {
    releaseTable();
    if (m_mapName.empty()) {
        return false;
    }
    if (!layOutTiles()) {
        // `layOutTiles` can fail after it has made the table, so the table is dropped again and
        // `destroyed()` stays true.
        releaseTable();
        WorldDx = WorldDy = 1.0;
        m_yOffset = 0.0;
        return false;
    }
    const double s = 2.0 * (kNominalHalfTile - shared().reduction);
    if (m_level < 0) {
        // The world size covers the grid's pixels without the margin, and a tile gets its share.
        // With two rows, s = 256, a vertical margin of 64 and a world height of 448000, the pixels
        // are 512 - 64 = 448, so `WorldDy` is 256000 and `m_yOffset` 64000. The rows then run from
        // -64000 to 448000, with the margin below zero.
        WorldDx = m_worldX / (m_tilesX * s - m_horizontalMargin) * s;
        WorldDy = m_worldY / (m_tilesY * s - m_verticalMargin) * s;
        m_yOffset = m_verticalMargin * m_worldY / (m_tilesY * s - m_verticalMargin);
    } else {
        // Level 3 gives 8192 << 3 = 65536 world units a tile. `kBlockSize` is a double, hence the
        // cast before the shift.
        WorldDx = WorldDy = double(int64_t(kBlockSize) << m_level);
        m_yOffset = 0.0;
    }
    sizeVertexBuffer();
    return true;
}

// Keeps the folder and the three characters after the last slash, and the extension from the last
// dot. From "maps/n2_03-05.dds", row 1 and column 4 give "maps/n2_01-04.dds".
std::string Land2D::tileName(int row, int column) const {
    const size_t slash = m_mapName.find_last_of("/\\");
    const size_t cut = slash == std::string::npos ? 3 : slash + 4;
    const std::string prefix = m_mapName.substr(0, std::min(cut, m_mapName.size()));
    const size_t dot = m_mapName.find_last_of('.');
    const std::string extension = dot == std::string::npos ? std::string() : m_mapName.substr(dot);
    char name[FObj::kNameBuffer];
    std::snprintf(name, sizeof name, "%s%02d-%02d%s", prefix.c_str(), row, column, extension.c_str());
    return name;
}

void Land2D::loadTile(int index, const char* name) {
    // An entry that is already filled is left alone, so a repeated call cannot overwrite a texture
    // that still has to be released.
    if (!m_tiles || index < 0 || index >= int(m_tiles->size()) || (*m_tiles)[size_t(index)] || !TexMan) {
        return;
    }
    const HALTexSamplerState sampler = m_parameters ? SamplerOf(m_parameters->sampler) : HALTexSamplerState{};
    try {
        (*m_tiles)[size_t(index)] = TexMan->LoadTextureFile(name, sampler, false, m_parameters);
    } catch (const char*) {
        (*m_tiles)[size_t(index)] = nullptr;  // reported by the texture manager; drawn without a texture
    }
}

I_Texture* Land2D::tile(int index) const {
    if (!m_tiles || index < 0 || index >= int(m_tiles->size())) {
        return nullptr;
    }
    return (*m_tiles)[size_t(index)];
}

int Land2D::loadedTiles() const {
    int n = 0;
    if (m_tiles) {
        for (I_Texture* t : *m_tiles) {
            n += t ? 1 : 0;
        }
    }
    return n;
}

// Needs an existing table and an index within it; neither is checked here. The entry ends up null,
// so releasing it twice does no harm.
void Land2D::releaseTile(int index) {
    I_Texture*& t = (*m_tiles)[size_t(index)];
    if (t && TexMan) {
        TexMan->DeleteTexture(&t);
    }
    t = nullptr;
}

void Land2D::releaseRow(int row) {
    for (int c = 0; c < m_tilesX; ++c) {
        releaseTile(tileIndex(row, c));
    }
}

void Land2D::releaseTable() {
    if (m_tiles) {
        for (int k = 0; k < int(m_tiles->size()); ++k) {
            releaseTile(k);
        }
    }
    m_tiles.reset();
    GObj::UnlinkB(m_parameters);
    m_parameters = nullptr;
}

void Land2D::freeTextures(bool destroyArray) {
    // A map of a level below 0 keeps its tiles unless the table goes too, because `fixedTiles`
    // never loads one and they would not come back.
    if ((m_level < 0 && !destroyArray) || !m_tiles) {
        return;
    }
    for (int k = 0; k < int(m_tiles->size()); ++k) {
        releaseTile(k);
    }
    if (destroyArray) {
        releaseTable();
    }
}

int Land2D::pixelsX() const {
    return 2 * (kNominalHalfTile - shared().reduction) * m_tilesX;
}

const float* Land2D::clipRectangle() { return shared().clip; }

const float* Land2D::insets() { return shared().inset; }

// ---- the frame

void Land2D::setClipRectangle(float scale, float xOffset, float yOffset, float right, float left, float top,
                              float bottom) {
    float* clip = shared().clip;
    int iMax = 0, jMax = 0;
    // With a landscape the right and top edges follow the loaded blocks instead of the camera:
    // `iMax` 4, offset 0 and scale 0.01 give a right edge of 327.68. The left and bottom edges are
    // the camera's in either case.
    if (loadedFarCorner(iMax, jMax)) {
        clip[0] = float((iMax * kBlockSize - xOffset) * scale);
        clip[2] = float((jMax * kBlockSize - m_yOffset - yOffset) * scale);
    } else {
        clip[0] = right;
        clip[2] = top;
    }
    clip[1] = left;
    clip[3] = bottom;
}

void Land2D::prerender(float scale, float xOffset, float yOffset, float right, float left, float top,
                       float bottom) {
    setClipRectangle(scale, xOffset, yOffset, right, left, top, bottom);
    m_visible.clear();
    // The flag is set only by a successful `RestoreDevice`, so a map that failed to lay out tries
    // again at each `prerender`.
    if (!m_visibleAllocated) {
        RestoreDevice();
    }
    // The buffer must have room for every tile of the grid, since `addQuad` does not check its
    // bounds. The visible list is already empty here, so an early return also leaves `renderWorld`
    // nothing to draw.
    if (!m_tiles || !m_vertexBuffer || m_vertexBytes < uint32_t(m_tiles->size()) * kTileBytes) {
        return;  // nothing to draw
    }
    void* locked = nullptr;
    m_vertexBuffer->Lock(0, m_vertexBytes, &locked, 0);
    if (!locked) {
        return;
    }
    float* vertices = static_cast<float*>(locked);
    if (m_level >= 0) {
        streamedTiles(vertices, scale, xOffset, yOffset, right, left, top, bottom);
    } else {
        fixedTiles(vertices, scale, xOffset, yOffset, right, left, top, bottom);
    }
    m_vertexBuffer->Unlock();
}

// The size of `m_visible` is the write position: the third quad starts at float 2 x 20 = 40, which
// is vertex 8. The index is therefore pushed only after the vertices are written. The corner order
// suits a triangle strip, and `southUp` selects whether v grows to the north or to the south.
void Land2D::addQuad(float* vertices, int index, float x0, float y0, float x1, float y1, bool southUp) {
    const float first = shared().inset[0], last = shared().inset[1];
    float* v = vertices + size_t(m_visible.size()) * (kTileBytes / sizeof(float));
    const float corners[4][2] = {{x0, y1}, {x0, y0}, {x1, y1}, {x1, y0}};
    const float streamed[4][2] = {{first, last}, {first, first}, {last, last}, {last, first}};
    const float fixed[4][2] = {{first, first}, {first, last}, {last, first}, {last, last}};
    const float(*uv)[2] = southUp ? streamed : fixed;
    for (int k = 0; k < 4; ++k) {
        *v++ = corners[k][0];
        *v++ = corners[k][1];
        *v++ = 0.0f;
        *v++ = uv[k][0];
        *v++ = uv[k][1];
    }
    m_visible.push_back(index);
}

void Land2D::streamedTiles(float* vertices, float scale, float xOffset, float yOffset, float right, float left,
                           float top, float bottom) {
    const double w = double(scale) * WorldDx, h = double(scale) * WorldDy;
    for (int r = m_tilesY - 1; r >= 0; --r) {
        const double y0 = (r * WorldDy + kBlockSize - m_yOffset - yOffset) * scale;
        const double y1 = y0 + h;
        if (y0 > top || y1 < bottom) {
            // A tile just out of view stays loaded, so small camera movements do not reload it.
            // With tiles 100 wide on screen and a right edge of 500, one starting at 550 is
            // skipped but kept, and one at 601 is released.
            const double beyond = y0 > top ? y0 - top : bottom - y1;
            if (beyond > h) {
                releaseRow(r);
            }
            continue;
        }
        for (int c = 0; c < m_tilesX; ++c) {
            const double x0 = (c * WorldDx + kBlockSize - xOffset) * scale;
            const double x1 = x0 + w;
            const int index = tileIndex(r, c);
            if (x0 > right || x1 < left) {
                const double beyond = x0 > right ? x0 - right : left - x1;
                if (beyond > w) {
                    releaseTile(index);
                }
                continue;
            }
            // The quad is added before the load, so a tile whose load fails is still drawn, with
            // the blank texture. Its entry stays null and the load is tried again at the next
            // `prerender`.
            addQuad(vertices, index, float(x0), float(y0), float(x1), float(y1), true);
            if (!tile(index)) {
                loadTile(index, tileName(r, c).c_str());
            }
        }
    }
}

void Land2D::fixedTiles(float* vertices, float scale, float xOffset, float yOffset, float right, float left,
                        float top, float bottom) {
    const double w = double(scale) * WorldDx, h = double(scale) * WorldDy;
    for (int r = m_tilesY - 1; r >= 0; --r) {
        // Subtracting `m_yOffset` puts row 0 partly below world zero, by the height of the margin.
        const double y0 = (r * WorldDy - m_yOffset - yOffset) * scale;
        const double y1 = y0 + h;
        if (y0 > top || y1 < bottom) {
            continue;
        }
        for (int c = 0; c < m_tilesX; ++c) {
            const double x0 = (c * WorldDx - xOffset) * scale;
            const double x1 = x0 + w;
            if (x0 > right || x1 < left) {
                continue;
            }
            addQuad(vertices, tileIndex(r, c), float(x0), float(y0), float(x1), float(y1), false);
        }
    }
}

void Land2D::renderWorld() {
    Shared& s = shared();
    if (m_visible.empty() || !s.program || !s.declaration || !m_vertexBuffer || !VAMan || !g_ShaderManager) {
        return;
    }
    VAMan->SetVertexDeclaration(s.declaration);
    VAMan->SetPrimitiveType(HALPT_TRIANGLESTRIP);
    g_ShaderManager->setProgram(s.program);
    halShader2* vertex = s.program->shaders[kVertexStage];
    halShader2* pixel = s.program->shaders[kPixelStage];
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    setParam(vertex, "tm_view2proj", SPT_FLOAT4X4, kIdentity);
    setParam(vertex, "_cam_rltb", SPT_FLOAT4, s.clip);
    setParam(pixel, "_cam_rltb", SPT_FLOAT4, s.clip);
    buildState(s);
    s.state.Activate();
    if (halConstantBuffer* global = g_ShaderManager->GetConstantBuffer("cbGlobal", false)) {
        halShader_HLSLD3D11::RefreshGlobalConstants(global);  // the 2D camera's transform
    }
    I_Texture* blank = TexMan ? TexMan->FindTexture(kBlankTexture) : nullptr;
    for (size_t k = 0; k < m_visible.size(); ++k) {
        I_Texture* texture = tile(m_visible[k]);
        if (!texture) {
            texture = blank;
        }
        if (!texture) {
            continue;
        }
        VAMan->SetStreamSource(0, m_vertexBuffer, 0, kVertexBytes, VBF_NONE);
        setTexture(pixel, "Tex", texture);
        // `k` counts skipped quads too, because the first vertex must match the place where
        // `addQuad` put the quad.
        VAMan->Draw(4, uint32_t(4 * k));
    }
}

// ---- device resources

void Land2D::sizeVertexBuffer() {
    if (!m_vertexBuffer || !m_tiles) {
        return;
    }
    const uint32_t bytes = uint32_t(m_tiles->size()) * kTileBytes;
    // The buffer only grows: a 4 x 4 grid needs 16 x 80 = 1280 bytes, and a smaller map later
    // keeps them. Old contents need not survive, as `prerender` writes the quads anew.
    if (bytes > m_vertexBytes) {
        m_vertexBuffer->Create(nullptr, bytes);
        m_vertexBytes = bytes;
    }
    m_visible.reserve(m_tiles->size());
}

void Land2D::RestoreDevice() {
    if (!m_tiles && !reload()) {
        return;
    }
    m_visibleAllocated = true;
    m_visible.clear();
    m_visible.reserve(m_tiles->size());
    Shared& s = shared();
    buildState(s);
    s.state.EnableZTest(false);
    s.state.SetCullMode(kCullNone);
    s.state.changed = true;
    if (VAMan && !m_vertexBuffer) {
        m_vertexBuffer = VAMan->CreateVertexBuffer(kBufferName, kBufferUsage, VBF_INSTANCED);
        // A size of zero makes `sizeVertexBuffer` allocate the storage of the new buffer.
        m_vertexBytes = 0;
    }
    sizeVertexBuffer();
    createProgram(s);
}

void Land2D::ReleaseDevice() {
    releaseOwn();
    releaseProgram(shared());
}

void Land2D::releaseOwn() {
    m_visible.clear();
    m_visible.shrink_to_fit();
    m_visibleAllocated = false;
    releaseTable();
    if (m_vertexBuffer && VAMan) {
        VAMan->DeleteVertexBuffer(m_vertexBuffer);
    }
    m_vertexBuffer = nullptr;
    m_vertexBytes = 0;
}

}  // namespace corelib
