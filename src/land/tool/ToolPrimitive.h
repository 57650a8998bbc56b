#pragma once
/// The landscape editor's immediate debug drawing: points, lines and line strips, with or without a colour
/// for each vertex, through one shared 16 MiB dynamic vertex buffer ("Debug render"), and the editor's
/// shader programs and light vector that the managed editor primitives draw with.
///
/// | draw                      | vertex bytes | declaration        | primitive  |
/// | DrawPoints                | 12           | position           | points     |
/// | DrawColouredPoints        | 16           | position + colour  | points     |
/// | DrawLine                  | 12           | position           | lines      |
/// | DrawLine with a colour    | 12, to 16    | position + colour  | lines      |
/// | DrawColouredLine          | 16           | position + colour  | lines, the default render state |
/// | DrawColouredLineNoZ       | 16           | position + colour  | lines, the defaults without depth test |
/// | DrawColouredLineStrip     | 16           | position + colour  | line strip |
/// A colour is 32 bits at byte 12. Every draw uses "ToolShader0" and uploads at most 16 MiB, drawing only
/// the vertices uploaded. Between `Init` and `Clear` the process is in editor mode (block streaming stops).
/// Without `Init`, or without a device, the draws do nothing. Render thread only.

#include <cstdint>

namespace corelib {
class halShaderProgram2;
struct halVertexDeclaration;
class I_VertexBuffer;
}  // namespace corelib

namespace land {

class ToolPrimitive {
public:
    static constexpr uint32_t kBufferBytes = 16u * 1024u * 1024u;
    static constexpr int kPositionBytes = 12;
    static constexpr int kColouredBytes = 16;
    static constexpr int kPrograms = 8;

    /// Clears, makes the vertex buffer, the eight programs and the two declarations, and enters editor mode.
    static void Init();
    /// Releases the vertex buffer, the declarations and the programs; leaves editor mode.
    static void Clear();
    static bool initialised();

    static void DrawPoints(const float* points, int count, float pointSize);
    static void DrawColouredPoints(const void* points, int count, float pointSize);
    static void DrawLine(const float* points, int count);
    static void DrawLine(const float* points, int count, uint32_t colour);
    static void DrawColouredLine(const void* points, int count);
    static void DrawColouredLineNoZ(const void* points, int count);
    static void DrawColouredLineStrip(const void* points, int count);

    /// When enable: the context's view becomes the current camera's real view (world coordinates).
    static void ActivateCamera(bool enable);
    static void SetLightVector(float x, float y, float z);
    static void GetLightVector(float* x, float* y, float* z);
    /// Whether the current camera sees the box (min and max corners, world coordinates).
    static bool IsVisible(const float min[3], const float max[3]);

    /// The number of vertices the last draw drew (0 when it drew nothing), and its upload's first bytes.
    static int lastDrawnCount();
    static corelib::I_VertexBuffer* vertexBuffer();

    static corelib::halShaderProgram2* m_shader;        ///< "ToolShader0"
    static corelib::halShaderProgram2* m_lightShader;   ///< "ToolShader1"
    static corelib::halShaderProgram2* m_texGenShader;  ///< "ToolShader3"
    static corelib::halShaderProgram2* m_mapShader;     ///< "ToolShader4"
    static corelib::halShaderProgram2* m_textShader;    ///< "ToolShader5"
    static corelib::halShaderProgram2* m_3dshader;      ///< "ToolShader3d"
    static corelib::halShaderProgram2* m_3dstshader;    ///< "ToolShader3dst"
    static corelib::halShaderProgram2* m_3dstmshader;   ///< "ToolShader3dstm"
    static float m_lightVector[3];

private:
    enum class LineState { Current, Defaults, DefaultsNoDepth };
    static void draw(const void* vertices, int count, int vertexBytes, uint32_t primitive, LineState state);
};

}  // namespace land
