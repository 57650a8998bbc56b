/*
 * Turns a font descriptor into glyph records and a code map, then measures text and lays it out as
 * quads. Loading goes in a fixed order: class check, size line, face, code map, the derived
 * class's BuildGlyphs, and last the space advance, which needs a glyph's metrics. Measuring,
 * fitting and drawing move a pen by the same rules in 26.6 units, so a measured width matches what
 * is drawn. Records, map and metrics are reset together by FreeAll, which leaves an empty font
 * after a failed load or a device release.
 */
#include "fonts/TTGlyphFont.h"

#include "core/Error.h"
#include "file/SectFile.h"
#include "fonts/CodePage.h"
#include "fonts/FontDescriptor.h"
#include "fonts/QuadBatch.h"
#include "render/MeshMaterial.h"
#include "sfs/SFS.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace corelib {
namespace {

constexpr int kFixed = 64;
constexpr int kDotsPerInch = 96;
// 72 points per inch, times 64 because the size it divides is in 26.6 points.
constexpr int kPointsFixed = 72 * 64;
constexpr int kTabStops = 4;
// 65535 is left out, so with the map of all codes U+FFFF, which stands for an unmapped byte in
// 8-bit text, finds no slot.
constexpr int kLastCode = 65534;
constexpr int kCodesOf8Bit = 256;
constexpr int kClassNameSize = 512;
constexpr int kNameSize = 256;
constexpr int kMapSize = 256;

// Clearing the low six bits rounds towards minus infinity, also below zero: 70 gives 64 and -10
// gives -64, where a division by 64 would cut -10 to 0.
int floor64(int v) { return v & ~63; }
// A value already on a whole pixel stays: 64 gives 64, 65 gives 128.
int ceil64(int v) { return floor64(v + 63); }

/// A position in 26.6, the fraction cut off; positions beyond any screen are held at a far edge (and a NaN
/// at the left one) so that the conversion stays defined.
int64_t fixedOf(float v) {
    constexpr float kFar = 1.0e12f;
    const float f = v * kFixed;
    // Written as a negated comparison so that a NaN, for which every comparison is false, takes
    // this branch too.
    if (!(f > -kFar)) {
        return static_cast<int64_t>(-kFar);
    }
    return static_cast<int64_t>(f < kFar ? f : kFar);
}


/// The material of a path, or null; a lookup that throws counts as not found. A font's own material is
/// optional, so a missing file is passed over quietly.
MeshMaterial_t* materialAt(const std::string& path) {
    const std::u16string wide(path.begin(), path.end());
    // Get is not called when neither check finds the path, so only a lookup that was expected to
    // succeed can log the warning below.
    if (!FObj::Exist(path.c_str()) && SFS_existw(wide.c_str()) != 0) {
        return nullptr;
    }
    FObj* found = nullptr;
    try {
        found = FObj::Get(path.c_str());
    } catch (...) {
        WARNING("Font mat '%s' not found", path.c_str());
        return nullptr;
    }
    auto* material = dynamic_cast<MeshMaterial_t*>(found);
    // An object of another class came with a reference that nobody else would give back.
    if (found && !material) {
        found->Unlink();
    }
    return material;
}

}  // namespace

TTGlyphFont::TTGlyphFont() {
    m_charMap.Alloc(kMapSize);
    // The device list knows only plain function pointers and a target, so the static callbacks
    // cast the target back to this class.
    accessorContext::Node& node = DeviceHolder().node();
    node.target = this;
    node.release = &TTGlyphFont::ReleaseCallback;
    node.restore = &TTGlyphFont::RestoreCallback;
    DeviceHolder().Register();
}

// FreeAll is not called here: it uses pure virtual methods, whose overrides are gone by now. The
// derived destructor has to call it.
TTGlyphFont::~TTGlyphFont() noexcept(false) { DeviceHolder().Unregister(); }

void TTGlyphFont::ReleaseCallback(void* target) { static_cast<TTGlyphFont*>(target)->FreeAll(); }

void TTGlyphFont::RestoreCallback(void* target) { static_cast<TTGlyphFont*>(target)->Load(); }

int TTGlyphFont::Slot(int code) const {
    const int* slot = m_charMap.get(code);
    // A code that is not in the map and a value outside the records both give -1, so callers test
    // only for a negative slot.
    return slot && *slot >= 0 && *slot < GlyphCount() ? *slot : -1;
}

const GlyphRecord* TTGlyphFont::Glyph(int code) const {
    const int slot = Slot(code);
    return slot < 0 ? nullptr : &m_glyphs[static_cast<std::size_t>(slot)];
}

// ---- loading --------------------------------------------------------------------------------------------------

int TTGlyphFont::Load() {
    // ReadSizes also relies on this reset, because a descriptor without a usable size line keeps
    // the default size set here.
    FreeAll();  // a restore or reload on a loaded font starts from nothing
    SectFile file;
    try {
        file.Load(Name(), ';');
        ReadClass(file);
        ReadSizes(file);
        m_face.Open(m_ttfName.c_str(), Calls().openFace);
        // Needs the open face, since each code is translated to a glyph index at once.
        BuildCharacterMap(file);
        file.Free();
        // Must be set before BuildGlyphs, which may look up the font's material by this name.
        m_baseName = FileStem(Name());
        // Glyph metrics depend on the size, so it is set before any glyph is loaded.
        m_face.SetCharSize(m_charSize, Calls().setCharSize);
        BuildGlyphs();
        // Runs after BuildGlyphs because the advances are filled in only there.
        TakeSpaceAdvance();
        if (!KeepsFace()) {
            m_face.Close();
        }
        return 1;
    } catch (const char*) {
        WARNING("%s::Load(): %s", WarningPrefix(), lastFatalLine());
    } catch (...) {
        WARNING("%s::Load(): unknown error", WarningPrefix());
    }
    FreeAll();  // a font that failed is empty: it measures 0 and draws nothing
    return 0;
}

void TTGlyphFont::ReadClass(SectFile& file) {
    const int sect = file.FindSectMust("[ClassInfo]");
    char value[kClassNameSize + 1] = {};
    file.GetElemMust(sect, "ClassName", value, sizeof value);
    // Only the first word of the value is compared; an empty value becomes an empty word and fails
    // the check.
    const std::vector<std::string> words = FontWords(value);
    const std::string word = words.empty() ? std::string() : words[0];
    if (word != OwnClassName()) {
        CoreERROR("Class name does not match (%s != %s)", word.c_str(), OwnClassName());
    }
}

void TTGlyphFont::ReadSizes(SectFile& file) {
    std::string ttf;
    const std::vector<SizeLine> lines = SectionLines(file, "[CharSize]");
    // The current screen height decides which line of the section counts; a negative result means
    // none does.
    const int chosen = ChooseSizeLine(lines, contextHeight);
    if (chosen >= 0) {
        const SizeChoice choice = ReadSizeLine(lines[static_cast<std::size_t>(chosen)]);
        if (choice.hasSize) {
            m_charSize = choice.size;
            // Half an em in 26.6 units, used until TakeSpaceAdvance finds a better value: size 12
            // gives 384, which is 6 pixels.
            m_spaceAdvance = choice.size * 32;
            m_blend = choice.blend;
            ttf = choice.file;
        }
    }
    if (m_charSize <= 0 || m_charSize > kLargestCharSize) {
        CoreERROR("Font %s: character size %d is out of range (1 .. %d)", Name(), m_charSize, kLargestCharSize);
    }
    // A file named on the size line wins; the [TTFFile] section is read only when that line gave
    // none.
    if (ttf.empty()) {
        const std::vector<SizeLine> files = SectionLines(file, "[TTFFile]");
        if (files.empty() || files[0].empty()) {
            CoreERROR("Can't find '%s' in file '%s'", "[TTFFile]", Name());
        }
        ttf = files[0][0];
    }
    char full[kNameSize];
    if (!FObj::MakeFullName(Name(), ttf.c_str(), full, sizeof full)) {
        CoreERROR("Font %s: the file name '%s' is too long", Name(), ttf.c_str());
    }
    m_ttfName = full;
}

// Adds one code and, if its face glyph is new, one record. The map holds the face's glyph index
// for now; BuildCharacterMap changes it to a slot once all codes are in. A code already present is
// ignored, so m_codes has no duplicates.
void TTGlyphFont::AddCode(int code, std::unordered_map<int, int>& slotOfGlyph) {
    if (code < 0 || m_charMap.get(code)) {
        return;
    }
    const int glyph = m_face.CharIndex(code);
    m_charMap.put(code, glyph);
    m_codes.push_back(code);
    // The next free slot is the number of glyphs seen so far, which equals the index that
    // push_back gives the new record. If glyphs 40, 41 and 40 arrive, they get slots 0, 1 and 0,
    // with two records.
    if (slotOfGlyph.emplace(glyph, static_cast<int>(slotOfGlyph.size())).second) {
        GlyphRecord record;
        record.iGlyph = glyph;
        m_glyphs.push_back(record);
    }
}

void TTGlyphFont::AddCodePage(const std::string& word, std::unordered_map<int, int>& slotOfGlyph) {
    struct Token {
        const char* name;
        CodePage* (*page)();
    };
    static constexpr Token kTokens[] = {{"current", &CodePage::Current},
                                        {"default", &CodePage::Default},
                                        {"ansi", &CodePage::Ansi},
                                        {"oem", &CodePage::Oem}};
    CodePage* page = nullptr;
    bool token = false;
    for (const Token& t : kTokens) {
        if (word == t.name) {  // the tokens are lower case; any other word names a code-page file
            token = true;
            page = t.page();
            if (page) {
                // The named pages are only borrowed, so a reference is taken here to balance the
                // Unlink at the end, which also serves a page obtained by get.
                page->Link();
            }
        }
    }
    if (!token) {
        page = CodePage::get(word.c_str());
    }
    if (!page) {
        WARNING("Code page %s not inserted to font %s", word.c_str(), m_ttfName.c_str());
        return;
    }
    for (int c = 0; c < kCodesOf8Bit; ++c) {
        const int unicode = page->Lookup(c);
        // A negative result marks a byte that the page does not map; it adds nothing.
        if (unicode >= 0) {
            AddCode(unicode, slotOfGlyph);
        }
    }
    page->Unlink();
}

// Collects the codes from both descriptor sections; the order of the words sets the order of the
// slots. Words that are not integers are skipped in the [Code] section.
void TTGlyphFont::BuildCharacterMap(SectFile& file) {
    if (!m_face.SelectUnicode()) {
        CoreERROR("In %s Unicode CharMap not found", m_ttfName.c_str());
    }
    std::unordered_map<int, int> slotOfGlyph;
    for (const SizeLine& line : SectionLines(file, "[Code]")) {
        for (const std::string& word : line) {
            int code = 0;
            if (FontInteger(word, code)) {
                AddCode(code, slotOfGlyph);
            }
        }
    }
    for (const SizeLine& line : SectionLines(file, "[CodePage]")) {
        for (const std::string& word : line) {
            AddCodePage(word, slotOfGlyph);
        }
    }
    // Without any code from the descriptor the font covers every code up to kLastCode; codes that
    // share a face glyph still need only one record.
    if (m_glyphs.empty()) {
        for (int code = 0; code <= kLastCode; ++code) {
            AddCode(code, slotOfGlyph);
        }
    }
    if (m_glyphs.empty()) {
        CoreERROR("Font %s is empty", m_ttfName.c_str());
    }
    // Replaces glyph indices by slots. This works only because each code is listed once: a second
    // pass over the same entry would take a slot for a glyph index.
    for (int code : m_codes) {
        int* value = m_charMap.get(code);
        *value = slotOfGlyph.at(*value);
    }
}

void TTGlyphFont::TakeSpaceAdvance() {
    // The letter l is preferred, then the digit 1; a font with neither keeps the half em from
    // ReadSizes.
    for (int code : {'l', '1'}) {
        const int slot = Slot(code);
        if (slot >= 0) {
            m_spaceAdvance = m_glyphs[static_cast<std::size_t>(slot)].advance;
            return;
        }
    }
}

// Rounds the box outward to whole pixels, so that no partly covered edge pixel is lost. A box from
// -10 to 70 becomes -64 to 128, which is 3 pixels wide. A glyph that fails keeps size and advance
// 0.
bool TTGlyphFont::LoadMetrics(GlyphRecord& glyph) {
    if (!m_face.LoadGlyph(glyph.iGlyph, !m_blend, Calls().loadGlyph)) {
        glyph.failed = true;
        return false;
    }
    const GlyphMetrics metrics = m_face.Metrics();
    glyph.xMin = metrics.xMin;
    glyph.yMin = metrics.yMin;
    glyph.advance = metrics.advance;
    glyph.width = static_cast<float>((ceil64(metrics.xMax) - floor64(metrics.xMin)) / kFixed);
    glyph.height = static_cast<float>((ceil64(metrics.yMax) - floor64(metrics.yMin)) / kFixed);
    // Only glyphs with an image widen the extremes that MayMeetClip uses; an empty box draws
    // nothing.
    if (glyph.width > 0 && glyph.height > 0) {
        m_lowestGlyph = std::min(m_lowestGlyph, floor64(metrics.yMin));
        m_highestGlyph = std::max(m_highestGlyph, ceil64(metrics.yMax));
        m_leftmostGlyph = std::min(m_leftmostGlyph, floor64(metrics.xMin));
        m_overhang = std::max(m_overhang, ceil64(metrics.xMax) - metrics.advance);
    }
    return true;
}

bool TTGlyphFont::IsBlank(int code) {
    return code == kSpace || code == kNoBreakSpace || code == kTab;
}

int TTGlyphFont::LargestGlyph() const {
    // Sizes are whole pixels by now, so the casts lose nothing; without any image the result is 0.
    int largest = 0;
    for (const GlyphRecord& glyph : m_glyphs) {
        largest = std::max({largest, static_cast<int>(glyph.width), static_cast<int>(glyph.height)});
    }
    return largest;
}

bool TTGlyphFont::WarnIfTooBig(const GlyphRecord& glyph) const {
    if (glyph.width > m_pageSize || glyph.height > m_pageSize) {
        WARNING("Glyph %d in font %s very BIG size (> %d), not loaded", glyph.iGlyph, m_ttfName.c_str(), m_pageSize);
        return true;
    }
    return false;
}

bool TTGlyphFont::Rasterise(const GlyphRecord& glyph, RasterMap& map) {
    const int width = static_cast<int>(glyph.width);
    const int rows = static_cast<int>(glyph.height);
    // The row length in bytes: one byte per pixel rounded up to a multiple of 4 when blending,
    // else one bit per pixel rounded up to a whole byte. Width 5 gives 8 or 1, width 9 gives 12 or
    // 2.
    const int cols = m_blend ? ((width + 3) & ~3) : (width + 7) / 8;
    const int size = cols * rows;
    if (size <= 0) {
        return false;
    }
    // The scratch buffer only grows and is reused for every glyph, so the map's pointer holds only
    // until the next call.
    if (m_scratch.size() < static_cast<std::size_t>(size)) {
        m_scratch.resize(static_cast<std::size_t>(size));
    }
    // Clears what the previous glyph left in the reused bytes.
    std::fill_n(m_scratch.begin(), size, uint8_t{0});
    map.rows = rows;
    map.cols = cols;
    map.width = width;
    map.buffer = m_scratch.data();
    const bool mono = !m_blend;
    // The offsets move the rounded lower left corner of the box to the origin of the map, matching
    // the size computed in LoadMetrics.
    return m_face.Render(map, -floor64(glyph.xMin), -floor64(glyph.yMin), mono,
                         mono ? Calls().bitmap : Calls().pixmap);
}

MeshMaterial_t* TTGlyphFont::FontMaterial() {
    // The font's own material comes first and the shared default second; the caller owns the
    // reference it gets.
    for (const std::string& name : {m_baseName, std::string("default")}) {
        if (MeshMaterial_t* material = materialAt("$core/font/" + name + ".mma")) {
            return material;
        }
    }
    CoreERROR("In font %s texture not loaded", m_ttfName.c_str());
}

void TTGlyphFont::ReadFaceMetrics() {
    // Converts points to pixels at 96 dots per inch, cut to a whole number: size 10 gives 96 * 640
    // / 4608 = 13.
    m_height = kDotsPerInch * (m_charSize * kFixed) / kPointsFixed;
    const int unitsPerEm = m_face.UnitsPerEm();
    // Scales the face's descender from font units to pixels; the product comes before the division
    // to keep precision.
    m_descender = unitsPerEm > 0 ? m_face.Descender() * m_face.PixelsPerEmY() / unitsPerEm : 0;
}

void TTGlyphFont::FreeAll() {
    // Queued quads may still refer to this font and its page materials, so they go before the
    // pages do.
    Batch().Drop(this);
    // Comes before the records are cleared, because freeing a page may have to reset the records
    // that point to it.
    FreePages();
    m_glyphs.clear();
    m_codes.clear();
    m_charMap.clear();
    m_face.Close();
    m_blend = false;
    m_charSize = kDefaultCharSize;
    m_spaceAdvance = kDefaultCharSize * 32;
    m_height = 0;
    m_descender = 0;
    m_pageSize = 0;
    m_lowestGlyph = 0;
    m_highestGlyph = 0;
    m_leftmostGlyph = 0;
    m_overhang = 0;
}

// Reads just the size from the descriptor again and loads only if it differs, so a resize that
// stays on the same size costs no rasterising.
void TTGlyphFont::reloadOnResize() {
    int size = m_charSize;
    try {
        SectFile file;
        file.Load(Name(), ';');
        const std::vector<SizeLine> lines = SectionLines(file, "[CharSize]");
        const int chosen = ChooseSizeLine(lines, contextHeight);
        const SizeChoice choice = chosen >= 0 ? ReadSizeLine(lines[static_cast<std::size_t>(chosen)]) : SizeChoice{};
        // The same default that ReadSizes falls back to; otherwise a descriptor without a size
        // would reload at every call.
        size = choice.hasSize ? choice.size : kDefaultCharSize;
    } catch (...) {
        return;  // the old size stays
    }
    if (size != m_charSize) {
        Load();
    }
}

// ---- layout and measuring -------------------------------------------------------------------------------------

void TTGlyphFont::CheckRange(const char16_t* text, int offset, int len, int& textLength) const {
    if (offset < 0) {
        CoreERROR(BoundsText(), offset);
    }
    if (len < 0) {
        CoreERROR(BoundsText(), len);
    }
    if (textLength < 0) {
        textLength = 0;
        while (text && text[textLength]) {
            ++textLength;
        }
    }
    // The end is reported as the host gave it; taken apart from int so that no sum overflows.
    const auto end = static_cast<int>(static_cast<int64_t>(offset) + len);
    // Subtracting cannot overflow with both values non-negative, while offset + len could: offset
    // 2147483647 with len 1 and length 10 is compared as 2147483647 > 9 and refused.
    if (offset > textLength - len) {
        CoreERROR(BoundsText(), end);
    }
    if (!text && len > 0) {
        CoreERROR(BoundsText(), end);
    }
}

int64_t TTGlyphFont::Advance(int64_t pen, int64_t start, int code) const {
    if (code == kSpace || code == kNoBreakSpace) {
        return pen + m_spaceAdvance;
    }
    if (code == kTab) {
        // Tab stops lie every four space advances from the start of the text. With a space advance
        // of 320 a stop is 1280 units; a pen at 1300 moves to 2560, and one exactly on 1280 also
        // moves on to 2560.
        const int64_t stop = static_cast<int64_t>(kTabStops) * m_spaceAdvance;
        // A space advance of 0 would divide by zero, so the tab then does not move the pen.
        return stop == 0 ? pen : ((pen - start) / stop + 1) * stop + start;
    }
    const int slot = Slot(code);
    // A code without a glyph takes no room.
    return slot < 0 ? pen : pen + m_glyphs[static_cast<std::size_t>(slot)].advance;
}

bool TTGlyphFont::MayMeetClip(float x, float y, const char16_t* text, int offset, int len, int textLength,
                              const float* clip) {
    // The whole box that the glyphs can reach, not only the em above the baseline from the pen's start to
    // its end: descenders and tall accents reach below and above it, marks and swashes left of their pen
    // and right past their advance. The pen only moves forward, so the text's ink lies within it.
    const float bottom = y + std::min(static_cast<float>(m_lowestGlyph) / kFixed, static_cast<float>(m_descender));
    const float top = y + std::max(static_cast<float>(m_highestGlyph) / kFixed, static_cast<float>(m_height));
    // One extra pixel on each side covers the cutting of positions to whole pixels in Layout.
    const float left = x + static_cast<float>(m_leftmostGlyph - kFixed) / kFixed;
    const float right = x + width(text, offset, len, textLength) + static_cast<float>(m_overhang + kFixed) / kFixed;
    // The clip is x, y, width, height with y upward; boxes that merely touch do not meet.
    return clip[1] < top && bottom < clip[1] + clip[3] && clip[0] < right && left < clip[0] + clip[2];
}

void TTGlyphFont::Layout(uint32_t color, float x, float y, float z, const char16_t* text, int offset, int len,
                         const float* clip) {
    int64_t pen = fixedOf(x);
    const int64_t base = fixedOf(y);
    const int64_t start = pen;
    // Turns page pixels into texture coordinates from 0 to 1. An empty font has page size 0, but
    // then no code has a slot and the scale is never used.
    const float scale = static_cast<float>(1.0 / m_pageSize);
    QuadBatch& batch = Batch();
    for (int i = offset; i < offset + len; ++i) {
        const int code = text[i];
        const int slot = IsBlank(code) ? -1 : Slot(code);
        if (slot < 0) {
            pen = Advance(pen, start, code);
            continue;
        }
        const GlyphRecord& glyph = m_glyphs[static_cast<std::size_t>(slot)];
        MeshMaterial_t* material = PageMaterial(glyph);
        if (material) {
            // Glyphs are placed on whole pixels while the pen keeps its fraction, so rounding does
            // not add up along the line: pen 650 with xMin 10 gives 660 / 64 = 10.
            float qx = static_cast<float>((pen + glyph.xMin) / kFixed);
            float qy = static_cast<float>((base + glyph.yMin) / kFixed);
            float w = glyph.width, h = glyph.height, u = glyph.x, v = glyph.y;
            bool skip = false;
            if (clip) {
                const float gx = qx - clip[0];
                const float gy = qy - clip[1];
                // Cuts the left part and moves the texture start by the same amount. With the clip
                // at 100, a glyph at 96 that is 10 wide becomes 6 wide at 100, starting 4 pixels
                // further into its image.
                if (gx < 0) {
                    w += gx;
                    u -= gx;
                    qx = clip[0];
                    skip = w <= 0;
                }
                // Uses the position and width already cut on the left, so a glyph wider than the
                // clip is cut on both sides.
                const float overRight = (qx - clip[0]) + w - clip[2];
                if (!skip && overRight > 0) {
                    w -= overRight;
                    if (w <= 0) {
                        return;  // beyond the right edge: the rest of the line is dropped
                    }
                }
                // Both y and v count from the image's bottom line, so cutting the bottom moves v,
                // while cutting the top below only shortens the height.
                if (!skip && gy < 0) {
                    h += gy;
                    v -= gy;
                    qy = clip[1];
                    skip = h <= 0;
                }
                const float overTop = (qy - clip[1]) + h - clip[3];
                if (!skip && overTop > 0) {
                    h -= overTop;
                    skip = h <= 0;
                }
            }
            if (!skip) {
                batch.Add(material, this, color, qx, qy, w, h, z, u * scale, v * scale, w * scale, h * scale);
            }
        }
        pen += glyph.advance;  // every valid slot advances, placed or not
    }
}

float TTGlyphFont::width(const char16_t* text, int offset, int len, int textLength) {
    CheckRange(text, offset, len, textLength);
    if (len == 0) {
        return 0.0f;
    }
    int64_t pen = 0;
    for (int i = offset; i < offset + len; ++i) {
        // The start is 0, so tabs fall on the same stops, relative to the text, as in Layout.
        pen = Advance(pen, 0, text[i]);
    }
    return static_cast<float>(pen) / kFixed;
}

int TTGlyphFont::len(const char16_t* text, int offset, int len, int textLength, float width, int bWordAlign) {
    return FittingCount(text, offset, len, textLength, width, bWordAlign, false);
}

int TTGlyphFont::lenEnd(const char16_t* text, int offset, int len, int textLength, float width, int bWordAlign) {
    return FittingCount(text, offset, len, textLength, width, bWordAlign, true);
}

int TTGlyphFont::FittingCount(const char16_t* text, int offset, int len, int textLength, float width, int wordAlign,
                              bool fromEnd) {
    // Comes before the range check, so an empty request or a width of 0 returns 0 even with a bad
    // offset.
    if (len < 1 || width <= 0) {
        return 0;
    }
    CheckRange(text, offset, len, textLength);
    int64_t pen = 0;
    int breaks = 0;
    for (int i = 0; i < len; ++i) {
        const int code = text[fromEnd ? offset + len - 1 - i : offset + i];
        if (IsBlank(code)) {
            // The blank itself is not counted. For "ab cd" with letters 10 wide, a space of 5 and
            // width 30, the pen reaches 35 at c: the result is 3, or 2 with word alignment.
            breaks = i;
        }
        pen = Advance(pen, 0, code);
        // An exact fit still counts. With word alignment and no blank met so far the result is 0.
        if (static_cast<float>(pen) / kFixed > width) {
            return wordAlign ? breaks : i;
        }
    }
    return len;
}

}  // namespace corelib
