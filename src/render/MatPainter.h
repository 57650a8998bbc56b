#pragma once
/// Painters: `.mpa` section files that say how a kind of material is drawn. A painter has two techniques,
/// `TechnicA` for ordinary drawing and `TechnicShadow` for shadow maps, each one painter pass: a shader
/// program made through the shader manager from the pass's name and macros, a render state from the
/// pass's state lines, a sort value, a draw-bucket tag, instancing and bone-array flags and the vertex
/// format its shaders expect. Shared file objects (class "MatPainter_t", extension "mpa") of
/// "$core/painters/".
///
/// A file without any `[Technic]` section, a `[Technic]` section without `Name`, a shader source that
/// cannot be made, or a missing shader manager ends the load with false. A technique whose section has no
/// `Pass` line is absent. Render thread only.

#include "core/FObj.h"
#include "frame/DrawPass.h"
#include "render/MatRenderState.h"

#include <cstdint>
#include <string>

namespace corelib {

class SectFile;
class halShaderProgram2;
class ShaderParamBlock;

/// Vertex layouts a pass's shaders expect.
enum PassVertexFormat : int32_t {
    kVertexTransp = 4,
    kVertexPnt = 5,
    kVertexBump = 6,
    kVertexSkin = 7,
    kVertexPntInst = 8,
    kVertexBumpInst = 9,
    kVertexAny = 10,
};

/// The techniques of a painter.
enum PainterTechnique : int { kTechnicA = 0, kTechnicShadow = 1, kTechniques = 2 };

/// One technique of a painter.
class MatPainterPass : public DrawPass {
public:
    static constexpr int kMaxMacroText = 255;

    MatPainterPass() = default;
    ~MatPainterPass() override;
    MatPainterPass(const MatPainterPass&) = delete;
    MatPainterPass& operator=(const MatPainterPass&) = delete;

    /// Reads the `Pass` line at element elem of section sect and the state lines after it.
    void Load(SectFile& file, int sect, int elem);
    /// Deletes the program, sort value 0, render state at its defaults.
    void Clear();
    /// Makes the program again, from the same files and macros, when the shader manager it was made under
    /// has been released (a device release, or a render context destroyed and created again); until a new
    /// manager exists the pass has no program.
    void RefreshProgram();
    /// False, doing nothing, when the pass writes neither depth nor colour of target 0; else activates
    /// the render state and makes the program current.
    bool Apply();
    bool IsBlended() const { return state.IsBlendEnabled(); }
    /// Whether one of its shaders got a program in the current frame.
    bool ShadersReloadedThisFrame() const;
    /// Binds a material's block at the material level: whether any number value was bound (then the
    /// shaders' parameters are marked changed).
    bool BindMaterialParams(ShaderParamBlock& block, float mipBias);
    /// Applies an object's per-object record at the temporary level; marks the shaders' parameters
    /// changed when one of its values was applied.
    void SetShaderParams(const PersonalParams& record);
    /// Marks the parameter sets of its shaders changed.
    void InvalidateShaderParams();

    // DrawPass
    uint32_t sortValue() const override { return static_cast<uint32_t>(sortVal); }
    int bucketFlag() const override { return drawBucket; }
    bool blends() const override { return IsBlended(); }
    bool writesDepthOrColour() const override { return state.DepthMask || state.colorMask[0] != 0; }
    int vertexFormat() const override { return vertexFmt; }
    bool usesInstancing() const override { return instancing; }
    void activate() override { Apply(); }
    void markParamsChanged() override { InvalidateShaderParams(); }
    void commitParams() override;

    int32_t sortVal = 0;
    bool instancing = false;
    bool boneArray = false;
    MatRenderState_t state;
    halShaderProgram2* program = nullptr;
    int32_t vertexFmt = kVertexAny;
    int32_t drawBucket = 0;

private:
    void readPassLine(SectFile& file, int sect, int elem, char* name, char* macros);
    void takeFlags(const char* macros);
    void makeProgram(const char* fileName, const char* name, const char* macros);
    void releaseProgram();
    void readStateLines(SectFile& file, int sect, int elem);

    // What the program was made from, and the shader manager's release count at that time.
    std::string m_fileName;
    std::string m_shaderName;
    std::string m_macros;
    uint32_t m_generation = 0;
};

class MatPainter_t : public FObj {
public:
    MatPainter_t() = default;
    ~MatPainter_t() noexcept(false) override;

    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;
    GObj* Clone() override { return nullptr; }
    int Load() override;
    /// 1 reloaded, 2 not needed (no shader of its passes was reloaded in this frame).
    int reLoad() override;

    /// Releases both passes.
    void Clear();
    bool LoadedThisFrame() const;
    /// The technique's pass, or null.
    MatPainterPass* Technique(int technique) const;
    /// TechnicShadow while bit 1 of the render-pass mode word is set, else TechnicA.
    MatPainterPass* CurrentPass() const;

    /// The material reference of a stored material name into out (256 characters): blank is the 1-based
    /// position of the blank before the section name (the user offset), 0 for none; "materials" with
    /// offset 10 names a section of the shared materials file. Every "<...>" becomes the folder word
    /// ("materials" when null or empty). Overlong names and a "<" without ">" are fatal.
    static void MakeMaterialFileName(char* out, const char* name, int blank, const char* folder);
    /// out = the folder word, or "materials" for none; fatal when it does not fit size.
    static void TranslateMaterialToken(char* out, int size, const char* folder);

    MatPainterPass* techniques[kTechniques] = {nullptr, nullptr};
    int32_t loadFrame = -1;

private:
    void read();
    void readTechnique(SectFile& file, int sect, int technique);
};

}  // namespace corelib
