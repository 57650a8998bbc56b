#pragma once
/// The star field of the scattering sky: the catalogue "$core/Sky/Stars/catalog", read once when the sky is
/// made, drawn as one textured quad per star in one instanced draw, after the sky dome and only while the
/// sun is at most a little above the horizon (toSun.z <= 0.1).
///
/// The catalogue has fixed-width lines in the columns of the Yale Bright Star Catalogue (5th revised
/// edition): right ascension h m s in columns 75-82, declination sign and d m s in 83-89, visual magnitude
/// in 102-106, colour index B-V in 109-113 (0-based). Each field is read within its own line; a line
/// without a position or a magnitude is skipped; the record array is sized from the file.
///
/// The shader "NewStars" places each star from its J2000 coordinates with the ephemeris navigator's
/// J2000-to-local matrix ("tm_J2k2virt", its floats in stored order: row-major for column vectors, local x
/// south, y east, z up). Render thread only.

#include "render/MatRenderState.h"
#include "sky/NewSky.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace corelib {

class NewSky::Stars {
public:
    /// One star as uploaded: right ascension in hours, declination in degrees, magnitude V, colour B-V.
    struct Record {
        float ra, dec, magnitude, colour;
    };
    static constexpr const char* kCatalog = "$core/Sky/Stars/catalog";
    static constexpr const char* kSprite = "$core\\Sky\\Stars\\star16x16.dds";
    /// The sun height above which no star is drawn.
    static constexpr float kSunHeightLimit = 0.1f;

    explicit Stars(NewSky& sky);
    ~Stars();
    Stars(const Stars&) = delete;
    Stars& operator=(const Stars&) = delete;

    /// False when no star was read; otherwise makes the buffers, the program, the declaration, the state
    /// and the sprite texture anew.
    bool createDeviceObjects();
    void releaseDeviceObjects();
    /// Draws every star in one instanced draw; false when nothing was drawn.
    bool render();

    int count() const { return int(m_records.size()); }
    const std::vector<Record>& records() const { return m_records; }

    /// The stars of a catalogue text (the parser the constructor uses).
    static std::vector<Record> parseCatalog(std::string_view text);
    /// One line; false when it has no position or no magnitude.
    static bool parseLine(std::string_view line, Record& out);

private:
    void readCatalog();

    NewSky& m_sky;
    std::vector<Record> m_records;
    I_VertexBuffer* m_vertexBuffer = nullptr;
    halVertexDeclaration* m_declaration = nullptr;
    halShaderProgram2* m_program = nullptr;
    MatRenderState_t m_state;
    bool m_instanced = true;
    I_Texture* m_sprite = nullptr;
};

}  // namespace corelib
