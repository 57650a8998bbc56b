// Texture-parameter files.
#include "render/TexParameters.h"

#include "core/Error.h"
#include "core/FObjLink.h"
#include "file/SectFile.h"
#include "file/SectValueReader.h"
#include "sfs/StrSafe.h"

#include <algorithm>

namespace corelib {

namespace {

CppClass g_texParametersClass("TexParameters_t");
WrapClass g_texParametersWrap("dornel.core.WFObj");
TFObjLink<TexParameters_t> g_texParametersLink(&g_texParametersClass, "tep");

// Size of the one text buffer that each looked-up value is copied into.
constexpr int kValueBuffer = 512;
constexpr float kMinAnisotropy = 1.0f;
constexpr int kColourMax = 255;

struct WordValue {
    const char* word;
    int value;
};

// Several words may share a value. The search in word() takes the first entry that matches and
// ignores case, so "Yes", "on" and "1.0" all give 1.
constexpr WordValue kBooleanWords[] = {{"true", 1}, {"false", 0}, {"on", 1},  {"off", 0}, {"yes", 1},
                                       {"no", 0},   {"1", 1},     {"0", 0},   {"1.0", 1}, {"0.0", 0}};
constexpr WordValue kAddressWords[] = {
    {"wrap", 0}, {"clamp", 1}, {"clamptoedge", 2}, {"clamptoborder", 3}, {"mirroredrepeat", 4}};
constexpr WordValue kFilterWords[] = {
    {"nearest", 0}, {"linear", 1}, {"anisotropic", 2}, {"pyramidalquad", 3}, {"gaussianquad", 4}};
constexpr WordValue kMipFilterWords[] = {{"none", 0}, {"nearest", 1}, {"linear", 2}};
constexpr WordValue kFormatWords[] = {{"r8g8b8a8", 0}, {"r8g8b8", 0}, {"b8g8r8a8", 0}, {"b8g8r8", 0},
                                      {"a8", 1},       {"dxt1", 3},   {"dxt5", 5}};

constexpr const char* kDecodingSections[kDecodingKinds] = {"[Decoding_BW]", "[Decoding_Pal]", "[Decoding_Color]",
                                                           "[Decoding_ColorAlpha]"};

/// One `.tep` file being read.
class TepReader {
public:
    explicit TepReader(const char* fileName) : m_name(fileName) { m_file.Load(fileName, ';'); }

    void common() {
        m_sect = m_file.FindSect("[Common]");
        if (m_sect < 0) {
            CoreERROR("%s: Missing %s.", m_name, "[Common]");
        }
    }

    void decoding(int kind) { m_sect = m_file.FindSectMust(kDecodingSections[kind]); }

    // Finds the value text of key and maps it through the table, so "Clamp" for an address gives
    // 1. The fallback serves only an optional key that is absent; a word that is present but not
    // in the table is an error even for an optional key.
    template <size_t N>
    int word(const char* key, const WordValue (&table)[N], bool required, int fallback) {
        char* text = value(key, required);
        if (!text) {
            return fallback;
        }
        const char* given = m_reader.GetString(key, text);
        for (const WordValue& entry : table) {
            if (Str_SameNoCase(given, entry.word)) {
                return entry.value;
            }
        }
        LOG("Error: %s: Unknown value (%s) for %s.", m_name, given, key);
        LOG(" Only following values allowed:");
        for (const WordValue& entry : table) {
            LOG("  %s", entry.word);
        }
        // No return follows, so this call has to leave by an exception, which Load catches.
        CoreERROR("Can't continue.");
    }

    int boolean(const char* key, bool required) { return word(key, kBooleanWords, required, 0); }

    /// The value text of key, or null when an optional key is absent.
    char* value(const char* key, bool required) {
        // Every lookup writes into the same m_text, so a returned pointer is good only until the
        // next value() or word() call.
        if (!m_file.GetElem(m_sect, key, m_text, kValueBuffer)) {
            if (required) {
                CoreERROR("%s: Missing %s.", m_name, key);
            }
            return nullptr;
        }
        return m_text;
    }

    SectValueReader& reader() { return m_reader; }

private:
    const char* m_name;
    SectFile m_file;
    SectValueReader m_reader;
    // No section is chosen until common() or decoding() runs; one of them has to come before any
    // key is read.
    int m_sect = -1;
    char m_text[kValueBuffer] = {};
};

}  // namespace

void TexSamplerFields::SetDefaults() {
    address = 0;
    magFilter = 1;
    minFilter = 0;
    mipFilter = 0;
    maxAnisotropy = 1.0f;
    reserved[0] = reserved[1] = 0;
    srgb = false;
}

CppClass* TexParameters_t::GetCppClass() const {
    return &g_texParametersClass;
}

WrapClass* TexParameters_t::GetWrapClass() const {
    return &g_texParametersWrap;
}

void TexParameters_t::SetDefaults() {
    needStoreMips = 1;
    downsizingAllowed = 1;
    needClearBorder = 0;
    clearBorderColor = 0;
    raiseLoadEvent = 0;
    std::fill(std::begin(InternalFormat), std::end(InternalFormat), 0);
    sampler.SetDefaults();
}

uint32_t TexParameters_t::PackBorderColor(int r, int g, int b, int a) {
    // Clamping comes before the shift, so a large or negative component cannot spill into its
    // neighbours. The components 300, -5, 16, 255 become 255, 0, 16, 255 and pack to 0xFF1000FF.
    auto channel = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, kColourMax)); };
    return channel(r) | channel(g) << 8 | channel(b) << 16 | channel(a) << 24;
}

int TexParameters_t::Load() {
    SetDefaults();
    try {
        read();
    } catch (...) {
        // Every exception ends here, so a caller learns of a failure only from the 0. Because
        // read() writes straight into the members, the values read before the error stay set.
        return 0;
    }
    return 1;
}

void TexParameters_t::read() {
    TepReader tep(Name());
    tep.common();
    needStoreMips = tep.boolean("needStoreMips", true);
    downsizingAllowed = tep.boolean("downsizingAllowed", true);
    needClearBorder = tep.boolean("needClearBorder", true);
    // The colour is looked up only when a border is wanted; otherwise, or when its key is absent,
    // clearBorderColor keeps the 0 from SetDefaults.
    if (needClearBorder) {
        if (char* text = tep.value("clearBorderColor", false)) {
            int rgba[4] = {};
            // The first call hands over the text and the next three pass null to read on in the
            // same value, so no other use of this reader may come between them. A component that
            // is not written stays 0.
            tep.reader().GetInt("clearBorderColor", text, &rgba[0]);
            for (int i = 1; i < 4; ++i) {
                tep.reader().GetInt("clearBorderColor", nullptr, &rgba[i]);
            }
            clearBorderColor = PackBorderColor(rgba[0], rgba[1], rgba[2], rgba[3]);
        }
    }
    raiseLoadEvent = tep.boolean("raiseLoadEvent", false);
    // The fallback 0 has no effect for the required keys: word() either returns a table value or
    // raises the error.
    sampler.address = static_cast<uint32_t>(tep.word("sampler.addressing", kAddressWords, true, 0));
    sampler.magFilter = static_cast<uint32_t>(tep.word("sampler.magPixFilter", kFilterWords, true, 0));
    sampler.minFilter = static_cast<uint32_t>(tep.word("sampler.minPixFilter", kFilterWords, true, 0));
    sampler.mipFilter = static_cast<uint32_t>(tep.word("sampler.minMipFilter", kMipFilterWords, true, 0));
    if (char* text = tep.value("sampler.maxAnisotropy", false)) {
        float anisotropy = kMinAnisotropy;
        tep.reader().GetFloats("sampler.maxAnisotropy", text, &anisotropy, 1);
        // Values below 1 are raised to 1: 0.5 becomes 1, while 8 stays 8.
        sampler.maxAnisotropy = std::max(anisotropy, kMinAnisotropy);
    }
    sampler.srgb = tep.boolean("sampler.srgb", false) != 0;
    // decoding() moves the reader to another section, so every [Common] key has to be read before
    // this loop. All four sections are required; "dxt5" in the last one stores 5 in
    // InternalFormat[3].
    for (int kind = 0; kind < kDecodingKinds; ++kind) {
        tep.decoding(kind);
        InternalFormat[kind] = tep.word("InternalFormat", kFormatWords, true, 0);
    }
}

}  // namespace corelib
