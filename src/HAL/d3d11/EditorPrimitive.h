#pragma once
/// The landscape editor's debug primitives behind the managed `ZEVAN.TrianglePrimitive`,
/// `ZEVAN.TrianglePrimitive32`, `ZEVAN.VertexArray` and `ZEVAN.VertexArray32i`: one "Debug render" buffer
/// pair each, filled by the host and drawn with the editor's programs and light vector.
///
/// | kind           | buffers (usage, indices) | declaration, program, primitive                          |
/// | Triangles      | dynamic, 16-bit          | format 3, the light program with "LightDir", triangles   |
/// | Triangles32    | static, 32-bit           | format 2, the plain program, triangles                   |
/// | Lines, Lines32 | static, 16 / 32-bit      | format 2, the light program with a normal, else plain;   |
/// |                |                          | lines, indexed when the index buffer holds indices      |
/// The triangles also draw text (`RenderText`, blended, with the glyph texture) and, for the cloud tests, the
/// volume, scattering and stratus textures they upload (`UpdateVolumeTexture`, `UpdateMieTexture`: shared by
/// name across the process, "Test::...", each replacing the one before) through the 3D programs
/// (`RenderNoTexture`, blended, with a declaration each kind makes once).
/// The triangles draw only once both buffers were filled. An attribute combination that a kind does not
/// draw is fatal ("VD not implemented yet : ..."); a primitive without buffers shows an error box and draws
/// nothing.
///
/// [seam: editor programs] The programs and the light vector are the landscape editor's; its start-up fills
/// `g_editorPrimitivePrograms`. [seam: transforms and states] the transform argument and the render states
/// go through `applyTransform` and `applyState` there, which the render core fills; null entries are
/// skipped. Render thread only.

#include "HAL/d3d11/VertexAndIndexBuffer.h"

#include <cstdint>

namespace corelib {

class halShaderProgram2;
class I_Texture;

enum class EditorState { Default, Blended, Lines, LinesNoDepth };

struct EditorPrimitivePrograms {
    halShaderProgram2* shader = nullptr;       ///< plain position and colour
    halShaderProgram2* lightShader = nullptr;  ///< lit by "LightDir"
    halShaderProgram2* textShader = nullptr;
    halShaderProgram2* texGenShader = nullptr;
    halShaderProgram2* mapShader = nullptr;
    halShaderProgram2* shader3d = nullptr;
    halShaderProgram2* shader3dStm = nullptr;
    float lightVector[3] = {0, 0, 1};
    /// Transform 0 of the context becomes the 16 floats (column-major) times the camera's world view.
    void (*applyTransform)(const float* transform) = nullptr;
    void (*applyState)(EditorState state) = nullptr;
};
extern EditorPrimitivePrograms g_editorPrimitivePrograms;

class EditorPrimitive {
public:
    enum class Kind { Triangles, Triangles32, Lines, Lines32 };

    explicit EditorPrimitive(Kind kind);
    ~EditorPrimitive() { Destroy(); }
    EditorPrimitive(const EditorPrimitive&) = delete;
    EditorPrimitive& operator=(const EditorPrimitive&) = delete;

    /// count vertices of vertexSize bytes; a negative count or size is refused.
    void SetVertexData(const void* data, int count, int vertexSize);
    /// count indices of indexSize bytes.
    void SetIndexData(const void* data, int count, int indexSize);
    void Destroy();
    /// Draws with the transform (16 floats, or null) and the attributes the vertices carry.
    void Render(const float* transform, bool color, bool normal, bool uv);
    /// The lines' depth test.
    void SetZEnable(bool enable) { m_zEnable = enable; }
    /// A float4 of the texture-generation program: on its pixel shader, or on the vertex shaders of it and
    /// of the map program. Nothing when name or value is missing.
    static void SetShaderParam4(bool pixel, const char* name, const float* value);
    /// Makes the 3D program current with "__CamPos", "__CamDir" and "__DirToSun" on its pixel shader.
    void SetCameraAndSun(const float* dir, const float* eyes, const float* sun);
    /// Triangles only: blended, with the text program and its "LayerTex0" = texture.
    void RenderText(const float* transform, bool color, bool normal, bool uv, void* texture);
    /// Triangles only: blended, through the 3D program with the uploaded textures.
    void RenderNoTexture(const float* transform);

    static constexpr int kVolumeEdge = 128;
    static constexpr int kVolumeLevels = 8;
    /// Floats of the volume's eight levels, one after another.
    static constexpr int kVolumeFloats = 2396745;
    static constexpr int kMieWidth = 1801;
    static constexpr int kMieHeight = 192;
    static constexpr int kStratusParamsWidth = 5, kStratusParamsHeight = 10;
    static constexpr int kNoiseEdge = 256;
    static constexpr int kHeightMapEdge = 512;
    /// "Test::volumeTexture": 128^3 floats, eight levels, from kVolumeFloats floats.
    static void UpdateVolumeTexture(const float* data);
    /// "Test::mieTexture": 1801 x 192 floats.
    static void UpdateMieTexture(const float* data, float meanCos, float meanSquareAngle);
    /// "Test::mieTextureStratus" 1801 floats, "Test::stratusParams" 5 x 10 floats, "Test::stratusNoiseNormal"
    /// 256 x 256 x 4 floats, "Test::stratusHeightMap" 512 x 512 bytes.
    static void UpdateMieTexture(const float* data, const float* params, const float* noiseNormals,
                                 const uint8_t* heightMap, float meanCos, float meanSquareAngle);
    /// The uploaded test texture of that name, or null.
    static I_Texture* testTexture(const char* name);
    /// Releases the test textures and the 3D declarations (the device's release does it too).
    static void ReleaseTestTextures();

    Kind kind() const { return m_kind; }
    int count() const { return m_count; }
    int stride() const { return m_stride; }
    TVertexAndIndexBuffer* buffers() { return m_prim; }

private:
    bool isTriangles() const { return m_kind == Kind::Triangles || m_kind == Kind::Triangles32; }
    void renderTriangles(bool color, bool normal, bool uv);
    void renderLines(bool color, bool normal);
    bool readyToDraw();
    void applyTransform(const float* transform);
    /// The start of a blended triangle draw: false when there is nothing to draw yet.
    bool beginBlendedTriangles(const char* operation, const float* transform);
    void drawTriangleList();

    Kind m_kind;
    TVertexAndIndexBuffer* m_prim = nullptr;
    int m_stride = 0;
    int m_count = 0;
    bool m_haveVertices = false;
    bool m_haveIndices = false;
    bool m_zEnable = true;
};

}  // namespace corelib
