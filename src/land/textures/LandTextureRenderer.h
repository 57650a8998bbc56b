#pragma once
/// The drawing side of the land texture object: the land shader programs, their render states and flat
/// stand-in textures, and the terrain's passes.
///
/// Near blocks (texture level not above the shading level) are drawn with the layered albedo program into
/// "HDR::LandAlbedo", up to four texture layers a pass blended over the block's type mask, and composed
/// into the G-buffer in one full-screen pass; far blocks are drawn once each with the virtual-texture
/// program into "HDR::DefferedlZ". Columns and rows are visited far to near along the camera's heading,
/// and blocks beyond the loaded range repeat the nearest edge block, out to 50 blocks.
/// Render thread only; programs, states and textures exist while a device exists.

#include <cstdint>
#include <string>

#include "land/detail/LandDetailTextures.h"
#include "render/MatRenderState.h"

namespace corelib {
class I_Texture;
class halShader2;
class halShaderProgram2;
struct halVertexDeclaration;
}  // namespace corelib

class LandTextureObject;
class THFBlock;

namespace land {

struct TPerBlockTextureData;

class LandTextureRenderer {
public:
    enum Program { kMain, kAlbedo0, kAlbedo1, kVirtual0, kVirtual1, kClipmap, kPlain, kMisc, kPrograms };
    enum Mode { kLayers = 0, kLayersToo = 1, kWhole = 2, kWholeWithTrees = 3 };
    static constexpr int kMostBlocksOut = 50;
    static constexpr int kMirrorLevel = 99;

    /// The capabilities and settings the define strings depend on.
    struct DefineInputs {
        bool shadowCompare27 = false;
        bool fetch4 = false;
        bool derivatives = false;
        bool textureArrays = false;
        int megaTexture = -1;
        int landShading = 0;
    };
    /// The vertex- and pixel-shader define strings of a program.
    static std::string VertexDefines(Program program, const DefineInputs& in);
    static std::string PixelDefines(Program program, const DefineInputs& in);
    static const char* ProgramName(Program program);

    /// The order in which a pass visits columns (or rows): from high to low when the camera heads up the
    /// axis, so the far ones come first.
    static void VisitRange(double position, double farDistance, double heading, int& first, int& last, int& step);
    /// (frac(X / a), frac(Y / a), frac(X / b), frac(Y / b)) of a camera position, frac(v) = v - trunc(v).
    static void ComputeUVShift(double x, double y, double a, double b, float out[4]);
    /// The shading level of the "LandShading" state: -1, 2 or 4.
    static int ShadingLevel(int landShading);

    explicit LandTextureRenderer(LandTextureObject& owner);
    ~LandTextureRenderer();
    LandTextureRenderer(const LandTextureRenderer&) = delete;
    LandTextureRenderer& operator=(const LandTextureRenderer&) = delete;

    void CreatePrograms();
    void Render();
    /// Draws blocks: modes 0 and 1 the texture layers, 2 the whole block once, 3 as 2 with the forest's
    /// texture. region (x, y, width, height) in world units or null.
    void RenderBlocks(int mode, corelib::halShaderProgram2* program, const float* region, bool skipVisibility,
                      int level, bool nearSide);
    void SetLandShaderParams(corelib::halShaderProgram2* program);
    void SetLayerTextures(int pass, TPerBlockTextureData& data, int layerCount, corelib::halShaderProgram2* program,
                          float textureLod, int perPass);
    /// Builds the block's layer records once per load; pending (when given) tells whether a layer texture
    /// is still streaming.
    void PrepareBlockLayers(int column, int row, bool* pending);
    void InvalidateGroundMask();
    void RestoreDevice();
    void ReleaseDevice();

    corelib::halShaderProgram2* program(Program p) const { return m_programs[p]; }
    corelib::halShaderProgram2* currentProgram() const { return m_current; }
    corelib::I_Texture* flatBump() const { return m_detail.flatBump(); }
    const LandDetailTextures& detailTextures() const { return m_detail; }
    /// Draws of the last `Render`: blocks and passes (a layered block counts one a layer pass).
    int blocksDrawn() const { return m_blocksDrawn; }
    int passesDrawn() const { return m_passesDrawn; }

private:
    DefineInputs currentInputs() const;
    void deletePrograms();
    void makeStates();
    bool renderGroundMask();
    void drawBlock(THFBlock& drawn, int column, int row, int mode, corelib::halShaderProgram2* program);
    /// The block's water table and pages for the land shaders' water.
    void setBlockWater(corelib::halShaderProgram2* program, const THFBlock& drawn);
    /// Calm waves and no foam, for a landscape without water (its water sets its own after).
    void setDefaultWaves(corelib::halShaderProgram2* program);
    void writeMiscTarget();
    /// The inverse projection and view from which a full-screen pass finds each pixel's ray from the eye.
    void setScreenRays(corelib::halShader2* vertex);

    LandTextureObject& m_owner;
    corelib::halShaderProgram2* m_programs[kPrograms] = {};
    corelib::halShaderProgram2* m_current = nullptr;
    corelib::halVertexDeclaration* m_declaration = nullptr;
    corelib::MatRenderState_t m_mainState;
    corelib::MatRenderState_t m_firstLayerState;
    corelib::MatRenderState_t m_laterLayerState;
    corelib::MatRenderState_t m_composeState;
    corelib::MatRenderState_t m_miscState;
    LandDetailTextures m_detail;
    int m_groundMaskCounts[2] = {-1, -1};
    int m_blocksDrawn = 0;
    int m_passesDrawn = 0;
};

}  // namespace land
