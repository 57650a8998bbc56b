/*
 * Draws a star catalogue as additive sprites, one instanced quad per star. The constructor parses
 * the fixed-column text into records that stay in memory, so device objects can be released and
 * created again without reading the file. createDeviceObjects uploads the records and builds the
 * program, vertex declaration, render state and sprite, and render draws them all in one call. An
 * empty catalogue or a missing device object makes render return false without drawing.
 */
#include "sky/Stars.h"

#include "HAL/d3d11/ShaderManager.h"
#include "HAL/d3d11/TextureManager.h"
#include "HAL/d3d11/VertexArrayManager.h"
#include "core/Error.h"
#include "render/TRenderManager.h"
#include "file/FastAtof.h"
#include "sfs/SFS.h"
#include "sky/Sun.h"
#include "sky/ephemeris/EphemerisCore.h"

#include <cstdlib>
#include <cstring>

namespace corelib {

I_Texture* LoadSkyTexture(const char* name, bool mips);

namespace {

constexpr int kBinaryRead = 0x8000;
constexpr uint32_t kStaticBuffer = 0x200000;
constexpr uint32_t kRecordStride = sizeof(NewSky::Stars::Record);
constexpr uint32_t kCornerStride = 16;
constexpr int kVertexStage = 0, kPixelStage = 1;

constexpr uint32_t kQuadIndices = 6, kQuadVertices = 4;

// Offsets count from zero, so `first` 75 is the 76th character of the line.
struct Column {
    size_t first;
    size_t width;
};
constexpr Column kRaHours{75, 2}, kRaMinutes{77, 2}, kRaSeconds{79, 4}, kDecSign{83, 1}, kDecDegrees{84, 2},
    kDecMinutes{86, 2}, kDecSeconds{88, 2}, kMagnitude{102, 5}, kColourIndex{109, 5};

/// The field's characters with a terminating zero; what lies beyond the line is blank.
struct Field {
    // The widest column is 5 characters, so the zeroed array always keeps a terminator. A wider
    // column than 7 would need a larger array.
    char text[8] = {};
    Field(std::string_view line, Column c) {
        for (size_t i = 0; i < c.width && c.first + i < line.size(); ++i) {
            text[i] = line[c.first + i];
        }
    }
    // An empty field counts as blank, and so does a carriage return left by a CRLF line end.
    bool blank() const {
        for (const char* p = text; *p; ++p) {
            if (*p != ' ' && *p != '\t' && *p != '\r') {
                return false;
            }
        }
        return true;
    }
    int integer() const { return std::atoi(text); }
    float decimal() const {
        const char* p = text;
        while (*p == ' ') {
            ++p;
        }
        return *p ? FastAtof(p) : 0.0f;
    }
};

}  // namespace

// Right ascension is stored in hours and declination in degrees. For example, 06 45 08.9 gives 6 +
// 0.75 + 0.00247 = 6.75247 hours, and -16 42 58 gives -(16 + 0.7 + 0.01611) = -16.71611 degrees.
bool NewSky::Stars::parseLine(std::string_view line, Record& out) {
    const Field raH(line, kRaHours), raM(line, kRaMinutes), raS(line, kRaSeconds);
    const Field sign(line, kDecSign), decD(line, kDecDegrees), decM(line, kDecMinutes), decS(line, kDecSeconds);
    const Field magnitude(line, kMagnitude), colour(line, kColourIndex);
    // A line without these three fields is no star and is skipped. The other fields count as zero
    // when blank.
    if (raH.blank() || decD.blank() || magnitude.blank()) {
        return false;
    }
    out.ra = float(raH.integer() + raM.integer() / 60.0 + raS.decimal() / 3600.0);
    const double dec = decD.integer() + decM.integer() / 60.0 + decS.integer() / 3600.0;
    // The sign has its own column and is applied to the whole sum, so -00 30 00 gives -0.5; a sign
    // on the degrees alone would be lost at zero.
    out.dec = float(sign.text[0] == '-' ? -dec : dec);
    out.magnitude = magnitude.decimal();
    out.colour = colour.decimal();
    return true;
}

std::vector<NewSky::Stars::Record> NewSky::Stars::parseCatalog(std::string_view text) {
    // Newlines plus one is the upper bound on records, so the vector does not grow while parsing.
    size_t lines = 1;
    for (char c : text) {
        lines += c == '\n';
    }
    std::vector<Record> records;
    records.reserve(lines);
    size_t cursor = 0;
    while (cursor < text.size()) {
        size_t end = text.find('\n', cursor);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        Record record;
        if (parseLine(text.substr(cursor, end - cursor), record)) {
            records.push_back(record);
        }
        // Steps over the newline. After a last line without one the cursor lands past the end of
        // the text, which ends the loop.
        cursor = end + 1;
    }
    return records;
}

NewSky::Stars::Stars(NewSky& sky) : m_sky(sky) {
    m_state.SetDefaults();
    readCatalog();
}

NewSky::Stars::~Stars() { releaseDeviceObjects(); }

void NewSky::Stars::readCatalog() {
    // Clearing first means that every failure below leaves an empty catalogue, which
    // createDeviceObjects and render both test for.
    m_records.clear();
    const int64_t handle = SFS_open(kCatalog, kBinaryRead);
    if (handle == -1) {
        WARNING("File not found: %s", kCatalog);
        return;
    }
    // Seeking to the end yields the size; the position must go back to the start before the read.
    const int64_t size = sfslib::Seek(handle, 0, 2);
    if (size <= 0) {
        WARNING("File have null size: %s", kCatalog);
        sfslib::Close(handle);
        return;
    }
    sfslib::Seek(handle, 0, 0);
    std::string text(size_t(size), '\0');
    unsigned got = 0;
    // A short read discards the whole text, so a partial catalogue is never used.
    const bool whole = sfslib::Read(handle, text.data(), unsigned(size), &got) && got == uint64_t(size);
    sfslib::Close(handle);
    if (whole) {
        m_records = parseCatalog(text);
    }
}

bool NewSky::Stars::createDeviceObjects() {
    if (m_records.empty() || !VAMan || !TexMan) {
        return false;
    }
    // Frees the objects of an earlier call before their pointers are overwritten.
    releaseDeviceObjects();
    m_vertexBuffer = VAMan->CreateVertexBuffer("NewSky::Stars", kStaticBuffer, VBF_INSTANCED);
    m_vertexBuffer->Create(m_records.data(), uint32_t(m_records.size() * kRecordStride));
    m_program = m_sky.getProgram("NewStars", false, nullptr);
    HALVERTEXELEMENT elements[3];
    // Stream 1 advances once per star and stream 0 once per quad corner. render must bind its
    // buffers to the same stream numbers.
    elements[0].stream = 1;
    elements[0].type = HALDECLTYPE_FLOAT4;
    elements[0].usage = HALDECLUSAGE_POSITION;
    elements[0].classification = HAL_INPUT_PER_INSTANCE_DATA;
    elements[0].instanceStepRate = 1;
    elements[1].stream = 0;
    elements[1].type = HALDECLTYPE_FLOAT4;
    elements[1].usage = HALDECLUSAGE_TEXCOORD;
    // The declaration is built against the vertex shader, so without a drawable one it stays null
    // and render draws nothing.
    halShader2* vertex = m_program ? m_program->shaders[kVertexStage] : nullptr;
    m_declaration = vertex && vertex->IsDrawable() ? VAMan->CreateVertexDeclaration(elements, vertex, nullptr) : nullptr;
    m_state.SetDefaults();
    m_state.EnableZTest(true);
    m_state.SetDepthFunc(kCompareLessEqual);
    // Stars are tested against depth but do not write it, so one sprite cannot hide another.
    m_state.SetDepthMask(false);
    for (MatBlendTarget_t& target : m_state.blend) {
        // One plus one adds each star to what is already in the target, so overlapping sprites
        // brighten and their order does not matter.
        target.SetBlendFuncSeparate(kBlendOne, kBlendOne, kBlendOne, kBlendOne);
    }
    m_state.SetColorWriteMask(MatRenderState_t::kAllChannels);
    m_state.SetCullMode(kCullNone);
    m_state.changed = true;
    m_sprite = LoadSkyTexture(kSprite, true);
    return true;
}

// Can be called repeatedly, because each pointer is cleared after use; the destructor relies on
// this after an earlier release. The program is only forgotten here, not deleted.
void NewSky::Stars::releaseDeviceObjects() {
    if (VAMan) {
        if (m_vertexBuffer) {
            VAMan->DeleteVertexBuffer(m_vertexBuffer);
        }
        if (m_declaration) {
            VAMan->DeleteVertexDeclaration(&m_declaration);
        }
    }
    m_vertexBuffer = nullptr;
    m_declaration = nullptr;
    m_program = nullptr;
    m_state.ReleaseStateBlocks();
    if (m_sprite && TexMan) {
        TexMan->DeleteTexture(&m_sprite);
    }
    m_sprite = nullptr;
}

bool NewSky::Stars::render() {
    // toSun.z grows with the sun's height, so the stars are left out once the sun stands above the
    // limit.
    if (m_records.empty() || Sun::toSun.z > kSunHeightLimit) {
        return false;
    }
    TVertexAndIndexBuffer& quad = GetRenderManager().sharedQuad();
    if (!m_vertexBuffer || !m_program || !m_declaration || !g_ShaderManager || !VAMan || !quad.exists()) {
        return false;
    }
    m_state.Activate();
    g_ShaderManager->setProgram(m_program);
    m_sky.setSkyParameters(m_program);
    const Matrix4_<float>& j2000 = ephemeris::skyNavigator().j2000ToLocalFloat();
    SetSkyParam(m_program->shaders[kVertexStage], "tm_J2k2virt", SPT_FLOAT4X4, j2000.m);
    SetSkyParam(m_program->shaders[kPixelStage], "starTexture", SPT_SAMPLER, m_sprite);
    VAMan->SetPrimitiveType(HALPT_TRIANGLELIST);
    // The shared quad's buffer has a standard format: binding it would select that format's declaration, so the
    // star declaration comes after the streams.
    VAMan->SetStreamSource(1, m_vertexBuffer, 0, kRecordStride, VBF_NONE);
    VAMan->SetStreamSource(0, quad.getVertexBuffer(), 0, kCornerStride, VBF_NONE);
    VAMan->SetVertexDeclaration(m_declaration);
    // Each instance draws the same six indices, two triangles, with its own record: 1,000 stars
    // make 2,000 triangles in one call.
    VAMan->DrawIndexedInstanced(quad.getIndexBuffer(), kQuadIndices, uint32_t(m_records.size()), 0, 0, kQuadVertices, 0);
    return true;
}

}  // namespace corelib
