/*
 * Turns a particle file into a list of PS_Params, one for each section that [General] names. For
 * each system, parseSection first follows BasedOn down to the root section and then lets every
 * deriving section overwrite just the keys it gives; checkAfterParse then settles what depends on
 * several keys at once. m_fileName and m_section name the system being read and serve the
 * messages, even while a base section of another file is parsed. A bad value goes to prompt, which
 * can leave the whole read by throwing ParticleReloadRequest.
 */
#include "effects3d/ParticleFileReader.h"

#include "core/Error.h"
#include "core/FObj.h"
#include "effects3d/TEffect3D.h"
#include "effects3d/TParticleSystemParams.h"
#include "file/FastAtof.h"
#include "file/File.h"
#include "file/SectFile.h"
#include "render/MatTexture.h"
#include "render/MeshMaterial.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace corelib {

namespace {

// Size of every text buffer here. The width 1023 in readList's sscanf format has to stay one below
// it.
constexpr int kValueSize = 1024;
// Emission rates up to this count as none, which also keeps the division in checkAfterParse away
// from zero.
constexpr float kMinRate = 0.000001f;
constexpr float kMinIntensity = 0.000001f;
constexpr float kMinLightColour = 0.001f;
constexpr float kSingleShotTail = 1.3f;
constexpr float kMinAspect = 0.001f;
constexpr float kMaxWindK = 1000.0f;
constexpr float kMaxSpeed = 2500.0f;
constexpr float kMinSpriteDiv = 0.1f;
constexpr float kMinEmissive = 0.00000001f;
// Added before the cut to an integer, so that 1.7 becomes 2 and a value just under a whole number
// still reaches it.
constexpr float kAlignRounding = 0.4f;

/// The files being loaded on this thread, to refuse a child effect that names one of them.
thread_local std::vector<std::string> t_loading;

// Keeps a file's name in t_loading for as long as the mark lives. The destructor also runs when a
// reload request unwinds the stack, so no stale name is left to refuse a later load. Marks nest,
// so the last name is the one to remove.
struct LoadingMark {
    explicit LoadingMark(const std::string& name) { t_loading.push_back(name); }
    ~LoadingMark() { t_loading.pop_back(); }
};

// File and section names are compared in this form, so that a difference in case does not hide a
// loop. The lambda takes unsigned char because tolower is undefined for negative values.
std::string lowered(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Judges by the first character only, so a token such as "-x" passes as a number too.
bool startsNumber(char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'; }

/// Up to max numbers: the first number token found, then each following token while it starts like a
/// number. Missing ones are 0; answers how many were read.
int readNumbers(const char* text, float* out, int max) {
    // Callers lean on these zeros: "Size = 2 5" gets a variation of 0 without a test of its own.
    std::fill(out, out + max, 0.0f);
    int count = 0;
    const char* p = text;
    while (*p && count < max) {
        while (*p && std::isspace(static_cast<unsigned char>(*p))) {
            ++p;
        }
        if (!*p) {
            break;
        }
        const char* token = p;
        while (*p && !std::isspace(static_cast<unsigned char>(*p))) {
            ++p;
        }
        // Words before the first number are passed over, and the first word after one ends the
        // list: "abc 5 6 x 7" gives 5 and 6.
        if (startsNumber(*token)) {
            out[count++] = FastAtof(token);
        } else if (count > 0) {
            break;
        }
    }
    return count;
}

/// Numbers in scanf's manner: read in order, stopping at the first token that is not one.
int scanNumbers(const char* text, float* out, int max) {
    std::fill(out, out + max, 0.0f);
    int count = 0;
    const char* p = text;
    while (count < max) {
        while (*p && std::isspace(static_cast<unsigned char>(*p))) {
            ++p;
        }
        // Here a leading word ends the reading at once: "abc 5" gives nothing, where readNumbers
        // would find the 5.
        if (!*p || !startsNumber(*p)) {
            break;
        }
        out[count++] = FastAtof(p);
        while (*p && !std::isspace(static_cast<unsigned char>(*p))) {
            ++p;
        }
    }
    return count;
}

/// The value of key in the section, when it is there and not empty.
bool value(SectFile& file, int sect, const char* key, char (&out)[kValueSize]) {
    // Cleared first, so that a key that is not found cannot leave the previous key's text in a
    // buffer the callers reuse.
    out[0] = 0;
    return file.GetElem(sect, key, out, kValueSize) && out[0] != 0;
}

// Looks at the first character alone: "1" and "yes" are true, while "0", "0.5" and "-1" are false.
bool flagAboveZero(const char* text) { return text[0] > '0'; }

float toByte(uint32_t word, int shift) { return static_cast<float>((word >> shift) & 0xffu) / 255.0f; }

// The word holds alpha in its top byte, the result holds it last: 0x80FF4000 becomes r 1, g 0.251,
// b 0, a 0.502.
Colour4 argbColour(uint32_t word) { return {toByte(word, 16), toByte(word, 8), toByte(word, 0), toByte(word, 24)}; }

/// A number after the sub-key and one separator character, as "Range=5" or "Range:5".
bool subNumber(const char* text, const char* key, float& out) {
    // Takes the first place where the key occurs, in exact case. On failure out is left as it was,
    // so a sub-key that is absent keeps its default or inherited value.
    const char* at = std::strstr(text, key);
    if (!at) {
        return false;
    }
    at += std::strlen(key);
    if (!*at) {
        return false;
    }
    // Only one character is skipped, yet "Range = 5" works as well, since readNumbers then passes
    // over the lone "=".
    ++at;
    float v = 0.0f;
    if (readNumbers(at, &v, 1) < 1) {
        return false;
    }
    out = v;
    return true;
}

// Keeps the closing separator, so a file name can be appended directly; a name without a folder
// gives an empty string.
std::string folderOf(const std::string& name) {
    const size_t cut = name.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
}

std::string bracketed(const std::string& section) { return "[" + section + "]"; }

}  // namespace

ParticleFileReader::ParticleFileReader(const char* fileName) : m_fileName(fileName ? fileName : "") {}

// Text beyond the buffer is cut off by vsnprintf. The section named is the system's own, also when
// the bad value stands in a section it is based on.
std::string ParticleFileReader::particleText(const char* fmt, ...) {
    char inner[kValueSize];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(inner, sizeof inner, fmt, args);
    va_end(args);
    return "Particle '" + m_fileName + "." + m_section + "' : " + inner;
}

// For a value that cannot be used. Yes throws ParticleReloadRequest, which abandons everything
// read so far; any other answer goes to CoreERROR.
void ParticleFileReader::prompt(const std::string& message) {
    const std::string shown = message + ".\n\n Reload? \n";
    if (showMessageBox(shown.c_str(), "Error", BoxButtons::YesNo) == BoxAnswer::Yes) {
        throw ParticleReloadRequest{};
    }
    // The message goes through "%s" because it may quote text from the file, where a percent sign
    // would otherwise be taken as a format.
    CoreERROR("%s", message.c_str());
}

// The milder form of prompt: Yes throws nothing, and the system goes on with the values it has.
void ParticleFileReader::promptOrGoOn(const std::string& message) {
    const std::string shown = message + ".\n\n Reload? \n";
    if (showMessageBox(shown.c_str(), "Error", BoxButtons::YesNo) != BoxAnswer::Yes) {
        CoreERROR("%s", message.c_str());
    }
}

// Systems come out in the order of [General]. childLight is passed in and out: it is only ever set
// to 1 here, so a light found by one system holds for all those after it.
std::vector<PS_Params> ParticleFileReader::read(int& childLight) {
    // Placed before any parsing, as checkChildLight may load other files that lead back to this
    // one.
    LoadingMark loading(lowered(m_fileName));
    SectFile file;
    file.Load(m_fileName.c_str(), ';');
    std::vector<Listed> listed = readList(file);
    std::vector<PS_Params> systems(listed.size());
    for (size_t i = 0; i < listed.size(); ++i) {
        systems[i].name = listed[i].section.c_str();
        systems[i].startDelay = listed[i].delay;
        // Has to be set before readSystem, which looks up the section by this member.
        m_section = listed[i].section;
        readSystem(file, systems[i], childLight);
    }
    return systems;
}

// Each line of [General] is tried as a section name with an optional delay: "Smoke 0.5" lists
// [Smoke] with a delay of 0.5, and without a number the delay is 0. A line whose first word names
// no section is passed over silently. A section listed twice gives two systems.
std::vector<ParticleFileReader::Listed> ParticleFileReader::readList(SectFile& file) {
    const int general = file.FindSect("[General]");
    if (general < 0) {
        CoreERROR("Can't find '%s' in file '%s'", "[General]", m_fileName.c_str());
    }
    std::vector<Listed> listed;
    const int lines = file.GetNumElems(general);
    for (int e = 0; e < lines; ++e) {
        char line[kValueSize] = {};
        // The size passed is one less than the zeroed buffer's, so its last character stays a
        // terminator.
        file.GetElemByIdx(general, e, line, kValueSize - 1);
        char word[kValueSize] = {};
        float delay = 0.0f;
        if (std::sscanf(line, "%1023s", word) != 1 || file.FindSect(bracketed(word).c_str()) < 0) {
            continue;
        }
        const char* rest = line + std::strlen(word);
        readNumbers(rest, &delay, 1);
        listed.push_back({word, delay});
        // The list never grows beyond kMaxSystems; the lines after that point are not read.
        if (static_cast<int>(listed.size()) == TParticleSystemParams::kMaxSystems) {
            WARNING("'%s.%s' Too many systems in file (max is %d)!", m_fileName.c_str(), bracketed(word).c_str(),
                    TParticleSystemParams::kMaxSystems);
            break;
        }
    }
    return listed;
}

void ParticleFileReader::readSystem(SectFile& file, PS_Params& p, int& childLight) {
    // A reload request thrown from within parseSection skips its pop_back, so each system starts
    // with an empty chain.
    m_basedOnChain.clear();
    parseSection(file, m_fileName, m_section, p);
    checkAfterParse(p, childLight);
}

// Runs only once the whole BasedOn chain is merged, because each rule here joins keys that may
// come from different sections.
void ParticleFileReader::checkAfterParse(PS_Params& p, int& childLight) {
    const char* file = m_fileName.c_str();
    const char* sect = m_section.c_str();
    if (p.ParticlesPerSec > kMinRate && p.EmitSingleShot) {
        // A single shot lasts until its largest count is emitted, plus a tail, whatever SystemLife
        // says: 50 particles at 100 a second give 50 / 100 + 1.3 = 1.8.
        p.SystemLife[0] = static_cast<float>(p.nParticles[1]) / p.ParticlesPerSec + kSingleShotTail;
    } else if (!(p.ParticlesPerSec > kMinRate) && p.Type == kNodeEmitter) {
        char text[kValueSize];
        std::snprintf(text, sizeof text, "'%s.%s' ParticlesPerSec = 0", file, sect);
        promptOrGoOn(text);
    }
    checkChildLight(p, childLight);
    const float brightest = std::max({p.light.Color[0], p.light.Color[1], p.light.Color[2]});
    // A light with no range, or with every colour component nearly black, is switched off through
    // its intensity. That is the value checkChildLight looks at, so a file that uses this one as a
    // child does not count such a light.
    if (p.light.Intencity > 0.0f && (!(p.light.Range > kMinIntensity) || brightest < kMinLightColour)) {
        p.light.Intencity = 0.0f;
    }
    // The file's own number for an emitter is 0, while Type holds the internal kind by now.
    // Clearing Linked here also keeps the next test from warning a second time.
    if (p.Linked && p.Type != kNodeEmitter) {
        WARNING("'%s.%s' Can't use 'Linked' for 'Type' != 0. Forcing 'Linked = 0'", file, sect);
        p.Linked = 0;
    }
    if (p.Linked && p.Align != 0 && p.Align != 2) {
        WARNING("'%s.%s' 'Linked' can be used with 'Align' = 0 or 2. Forcing 'Linked = 0'", file, sect);
        p.Linked = 0;
    }
}

// Finds out whether the system's child effect carries a light. Nothing is loaded when there is no
// child or an earlier system has already answered the question.
void ParticleFileReader::checkChildLight(const PS_Params& p, int& childLight) {
    if (p.EffectName.c_str()[0] == 0 || childLight) {
        return;
    }
    char full[FObj::kNameBuffer] = {};
    if (FObj::MakeFullName(m_fileName.c_str(), p.EffectName.c_str(), full, sizeof full)) {
        // Compared in lower case, the form LoadingMark stored. If file A has child B and B names A
        // again, reading B finds A in the list and stops before GetSub asks for it.
        const std::string wanted = lowered(full);
        if (std::find(t_loading.begin(), t_loading.end(), wanted) != t_loading.end()) {
            CoreERROR("Particle '%s.%s' : EffectName '%s' leads back to a file being loaded", m_fileName.c_str(),
                      m_section.c_str(), p.EffectName.c_str());
        }
    }
    TEffect3D::_isSpline = 0;
    FObj* child = FObj::GetSub(m_fileName.c_str(), p.EffectName.c_str());
    if (!child) {
        CoreERROR("Effect param file '%s' NOT loaded", p.EffectName.c_str());
    }
    // Holds the child for the length of this check only; PS_Params keeps just its name.
    Ref<FObj> hold = Ref<FObj>::adopt(child);
    // A child of any other class is accepted, but is not searched for lights.
    if (auto* params = dynamic_cast<TParticleSystemParams*>(child)) {
        for (int i = 0; i < params->systemCount(); ++i) {
            if (params->system(i).light.Intencity > kMinIntensity) {
                childLight = 1;
            }
        }
    }
}

// Fills p from one section, which may lie in a base file. A key that is absent leaves p as it is,
// so defaults and inherited values show through: a base with Size 2 and Life 3 under a section
// with Size 5 yields Size 5 and Life 3.
void ParticleFileReader::parseSection(SectFile& file, const std::string& fileName, const std::string& section,
                                      PS_Params& p) {
    const int sect = file.FindSect(bracketed(section).c_str());
    if (sect < 0) {
        CoreERROR("Can't find '%s' in file '%s'", bracketed(section).c_str(), fileName.c_str());
    }
    // The file belongs to the mark, since two files may each have a section of the same name.
    // Without this test, two sections based on each other would recurse without end.
    const std::string here = lowered(fileName + "|" + section);
    if (std::find(m_basedOnChain.begin(), m_basedOnChain.end(), here) != m_basedOnChain.end()) {
        CoreERROR("Particle '%s.%s' : BasedOn leads back to '%s.%s'", m_fileName.c_str(), m_section.c_str(),
                  fileName.c_str(), section.c_str());
    }
    m_basedOnChain.push_back(here);
    char text[kValueSize];
    // Has to come before every other key, or the base would overwrite what this section gives.
    if (value(file, sect, "BasedOn", text)) {
        parseBasedOn(fileName, text, file, p);
    }
    if (value(file, sect, "Type", text)) {
        // Anything but a leading 1 or 2 leaves the inherited kind, or the default emitter.
        p.Type = text[0] == '1' ? kNodeTrail : text[0] == '2' ? kNodeTracer : p.Type;
    }
    readColours(file, sect, p);
    if (value(file, sect, "LightSource", text)) {
        readLight(text, p);
    }
    if (value(file, sect, "ColorFromGround", text)) {
        p.ColorFromGround = 1;
    }
    readTexture(file, sect, p);
    readShape(file, sect, p);
    readMotion(file, sect, p);
    readEmission(file, sect, p);
    readLook(file, sect, fileName, p);
    m_basedOnChain.pop_back();
}

// A plain name is a section of the same file; with a dot, the part before it names another file.
// In "fx/fire.eff", the text "Common.Smoke" leads to [Smoke] of "fx/Common.eff".
void ParticleFileReader::parseBasedOn(const std::string& fileName, const std::string& text, SectFile& file,
                                      PS_Params& p) {
    const size_t dot = text.find('.');
    if (dot == std::string::npos) {
        parseSection(file, fileName, text, p);
        return;
    }
    std::string baseName = text.substr(0, dot);
    // A name that begins with '$' is taken as it stands and not put under the folder of the
    // current file.
    if (baseName.empty() || baseName[0] != '$') {
        baseName = folderOf(fileName) + baseName;
    }
    baseName += ".eff";
    SectFile base;
    base.Load(baseName.c_str(), ';');
    char className[kValueSize] = {};
    // The class is checked before any key is read, so the keys of some other kind of file are not
    // taken for particle values.
    const int info = base.FindSect("[ClassInfo]");
    if (info < 0 || !base.GetElem(info, "ClassName", className, kValueSize) ||
        std::strcmp(className, "TParticleSystemParams") != 0) {
        CoreERROR("Particle '%s.%s' : BasedOn file '%s' is not a particle file", m_fileName.c_str(),
                  m_section.c_str(), baseName.c_str());
    }
    // Hands on the base's own name, so that a further BasedOn and the materials in that section
    // are looked up relative to the base file.
    parseSection(base, baseName, text.substr(dot + 1), p);
}

// Two notations lead to the same curve. A table Colors0, Colors1, ... of at least two entries
// wins, and Color and Alpha are then not looked at. ColorVar belongs to the table alone, as Color
// brings its variation in its third word.
void ParticleFileReader::readColours(SectFile& file, int sect, PS_Params& p) {
    char text[kValueSize];
    Colour4 colourVar{};
    if (value(file, sect, "ColorVar", text)) {
        float v[5];
        if (scanNumbers(text, v, 5) < 3) {
            prompt(particleText("ColorVar : too few parameters"));
        }
        colourVar = {v[0], v[1], v[2], v[3]};
    }
    struct Entry {
        float t;
        Colour4 c;
        int numbers;
    };
    std::vector<Entry> entries;
    // The numbering has to be unbroken: with Colors0, Colors1 and Colors3, the last one is never
    // seen.
    for (int i = 0;; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "Colors%d", i);
        if (!value(file, sect, key, text)) {
            break;
        }
        float v[5];
        const int n = scanNumbers(text, v, 5);
        // The order in the file is time, r, g, b, a. The count is kept because a middle entry
        // becomes a key only when all five are there.
        entries.push_back({v[0], {v[1], v[2], v[3], v[4]}, n});
    }
    if (entries.size() >= 2) {
        p.colour.set(entries.front().c, entries.back().c, colourVar);
        // A first entry later than 0 is doubled at time 0, which turns the original into a middle
        // key and holds the colour flat up to it. Red at 0.2 and blue at 1 stays red until 0.2 and
        // then fades to blue.
        if (entries.front().t > 0.0f) {
            Entry first = entries.front();
            first.t = 0.0f;
            entries.insert(entries.begin(), first);
        }
        // The first and last entries are left out, as addKey puts in the start by itself and
        // finish puts the end at 1, whatever time the last entry gives.
        for (size_t i = 1; i + 1 < entries.size(); ++i) {
            if (entries[i].numbers == 5) {
                p.colour.addKey(entries[i].t, entries[i].c);
            }
        }
        // Two entries stay a straight line. Calling finish for them would leave a lone key (1,
        // end), and evaluate would then answer the end colour at every t.
        if (entries.size() > 2) {
            p.colour.finish();
        }
        return;
    }
    if (value(file, sect, "Color", text)) {
        uint32_t words[3] = {};
        char* at = text;
        int n = 0;
        for (; n < 3; ++n) {
            char* next = nullptr;
            // Base 0 accepts hexadecimal with 0x as well as decimal; a leading 0 alone means
            // octal. When no digits are found, next equals at and the loop ends.
            words[n] = static_cast<uint32_t>(std::strtoul(at, &next, 0));
            if (next == at) {
                break;
            }
            at = next;
        }
        const Colour4 start = argbColour(words[0]);
        // One word gives a constant colour, two a start and an end, three the variation as well.
        p.colour.set(start, n >= 2 ? argbColour(words[1]) : start, n >= 3 ? argbColour(words[2]) : Colour4{});
    } else if (!p.colour.keyed) {
        p.colour.set({1, 1, 1, 1}, {1, 1, 1, 1}, {});
    }
    // Replaces the alpha alone, so it has to follow Color. The curve is rebuilt from its two ends,
    // and set drops the keys, so an inherited table becomes a straight line. Missing numbers count
    // as 0: "Alpha = 0.8" fades from 0.8 to 0.
    if (value(file, sect, "Alpha", text)) {
        float a[3];
        readNumbers(text, a, 3);
        Colour4 start = p.colour.evaluate(0.0f);
        Colour4 end = p.colour.evaluate(1.0f);
        Colour4 var = p.colour.variation;
        start[3] = a[0];
        end[3] = a[1];
        var[3] = a[2];
        p.colour.set(start, end, var);
    }
}

void ParticleFileReader::readLight(const char* text, PS_Params& p) {
    const char* colour = std::strstr(text, "Color");
    // With at least one character after the word, skipping six stays within the string. In
    // "Color=1 0.5 0 Range=5" the reading starts at the 1 and stops after three numbers.
    if (colour && colour[5]) {
        readNumbers(colour + 6, p.light.Color, 3);
    }
    subNumber(text, "Range", p.light.Range);
    subNumber(text, "Intencity", p.light.Intencity);
    subNumber(text, "Offset", p.light.Offset);
    subNumber(text, "Freq", p.light.Freq);
    // Unlike the numbers, this is not inherited: a LightSource line without the word turns it off.
    p.light.Local = std::strstr(text, "Local") ? 1 : 0;
}

void ParticleFileReader::readTexture(SectFile& file, int sect, PS_Params& p) {
    char text[kValueSize];
    if (value(file, sect, "TexParams", text)) {
        float* t = p.texParams.v;
        // Short lines go back to the defaults for the frame count and the rate, not to inherited
        // values.
        if (scanNumbers(text, t, 5) < 4) {
            t[3] = 0.0f;
            t[4] = 1.0f;
        }
        for (int i = 0; i < 2; ++i) {
            // The negated comparison also catches a NaN.
            if (!(t[i] >= 1.0f)) {
                WARNING("Particle '%s.%s' : TexParams grid %g clamped to 1", m_fileName.c_str(), m_section.c_str(),
                        t[i]);
                t[i] = 1.0f;
            }
        }
    }
    if (value(file, sect, "AnimRandomPhase", text)) {
        const float phase = FastAtof(text);
        if (!(phase >= 0.0f && phase <= 1.0f)) {
            prompt(particleText("AnimRandomPhase(%g) must be in [0..1] range", phase));
        }
        // Stored in frames of the grid, so TexParams has to be read first: a phase of 0.5 on a 4
        // by 4 grid becomes 8.
        p.AnimRandomPhase = phase * p.texParams.v[0] * p.texParams.v[1];
    }
    if (value(file, sect, "TexParams2", text)) {
        float* t = p.texParams2.v;
        const int n = scanNumbers(text, t, 5);
        // A size left out means the full texture, not the 0 that scanNumbers fills in: "0.5 0.5"
        // gives offs_x 0.5, size x 0.5, offs_y 0, size y 1, the right half at full height.
        if (n < 4) {
            t[3] = 1.0f;
        }
        if (n < 2) {
            t[1] = 1.0f;
        }
        if (!(t[0] >= 0.0f && t[0] < 1.0f && t[2] >= 0.0f && t[2] < 1.0f)) {
            prompt(particleText("TexParams2 offs_x, offs_y must be in [0..1) range"));
        }
    }
    if (value(file, sect, "EmitSingleShot", text)) {
        p.EmitSingleShot = flagAboveZero(text);
    }
    if (value(file, sect, "Linked", text)) {
        p.Linked = flagAboveZero(text);
    }
}

void ParticleFileReader::readShape(SectFile& file, int sect, PS_Params& p) {
    char text[kValueSize];
    float v[3];
    if (value(file, sect, "Size", text)) {
        const int n = readNumbers(text, v, 3);
        if (n == 3 && !(v[2] >= 0.0f && v[2] <= 1.0f)) {
            prompt(particleText("Invalid SizeVar (%g).", v[2]));
        }
        // Also drops the keys of an inherited table, so SizeTable has to be read after this.
        p.size.set(v[0], v[1], v[2]);
    }
    if (value(file, sect, "Aspect", text)) {
        const int n = readNumbers(text, v, 3);
        // The second number is judged only when it is given; otherwise it is stored as 0, which
        // would fail the minimum.
        if (!(v[0] >= kMinAspect) || (n >= 2 && !(v[1] >= kMinAspect && v[1] <= 1.0f))) {
            prompt(particleText("Invalid aspect (%g %g).", v[0], v[1]));
        }
        p.Aspect[0] = v[0];
        p.Aspect[1] = n >= 2 ? v[1] : 0.0f;
        p.Aspect[2] = n >= 2 ? v[2] : 0.0f;
    }
    // Adds the pairs (time, value) of a table to a curve whose ends are already set, here or in a
    // base section; without that the table is ignored. "Size = 1 3" with "SizeTable = 0.5 4" gives
    // (0, 1), (0.5, 4), (1, 3), so the size at 0.25 is 2.5.
    auto readTable = [&](const char* key, ParticleCurve& curve) {
        if (!value(file, sect, key, text) || !curve.keyed) {
            return;
        }
        float pair[2];
        const char* at = text;
        int pairs = 0;
        while (true) {
            int used = 0;
            // %n stores how many characters were used and is not counted in the result, so a full
            // pair still answers 2.
            if (std::sscanf(at, "%f %f%n", &pair[0], &pair[1], &used) != 2) {
                break;
            }
            curve.addKey(pair[0], pair[1]);
            ++pairs;
            at += used;
        }
        // A table without a readable pair must not be finished, or a lone end key would replace
        // the straight line.
        if (pairs > 0) {
            curve.finish();
        }
    };
    readTable("SizeTable", p.size);
    if (value(file, sect, "SpriteOffset", text)) {
        readNumbers(text, p.SpriteOffset, 3);
    }
    if (value(file, sect, "XR", text)) {
        readNumbers(text, v, 3);
        p.XR.set(v[0], v[1], v[2]);
    }
    if (value(file, sect, "XZ", text)) {
        readNumbers(text, v, 3);
        p.XZ.set(v[0], v[1], v[2]);
    }
    readTable("XRTable", p.XR);
    readTable("XZTable", p.XZ);
}

// Reads a minimum and a maximum and stores the mean and half range: "2 6" becomes 4 and 2. When
// the key is absent, out stays as it was.
void ParticleFileReader::readRange(SectFile& file, int sect, const char* key, const char* inverted, float scale,
                                   float out[2]) {
    char text[kValueSize];
    if (!value(file, sect, key, text)) {
        return;
    }
    float v[3];
    const int n = readNumbers(text, v, 3);
    // A single positive number lands here too, because the missing maximum reads as 0; it then
    // becomes a range of no width, so "5" gives 5 and 0. Only two given numbers in the wrong order
    // are refused.
    if (v[0] > v[1]) {
        if (n >= 2) {
            prompt(particleText("%s", inverted));
        }
        v[1] = v[0];
    }
    out[0] = (v[0] + v[1]) * 0.5f * scale;
    out[1] = (v[1] - v[0]) * 0.5f * scale;
}

void ParticleFileReader::readMotion(SectFile& file, int sect, PS_Params& p) {
    char text[kValueSize];
    float v[3];
    readRange(file, sect, "Speed", "Speed Max must be great then Min", 1.0f, p.Speed);
    readRange(file, sect, "StartAngle", "StartAngle Max must be great then Min", kDegToRad, p.StartAngle);
    readRange(file, sect, "Life", "Life Max must be great then Min", 1.0f, p.Life);
    // The third number is not part of the range, so the line is read again for it; with fewer than
    // three, Life[2] keeps its value.
    if (value(file, sect, "Life", text) && readNumbers(text, v, 3) == 3) {
        if (!(v[2] >= 0.0f && v[2] <= 1.0f)) {
            prompt(particleText("Invalid Life.z (%g). must be in [0..1] range", v[2]));
        }
        p.Life[2] = v[2];
    }
    // RotSpeed and Theta are not given as minimum and maximum: their two numbers are stored as
    // they come, only turned into radians.
    if (value(file, sect, "RotSpeed", text)) {
        readNumbers(text, v, 3);
        p.RotSpeed[0] = v[0] * kDegToRad;
        p.RotSpeed[1] = v[1] * kDegToRad;
    }
    if (value(file, sect, "Theta", text)) {
        readNumbers(text, v, 3);
        if (!(v[0] >= 0.0f && v[0] <= 180.0f) || v[1] > v[0]) {
            prompt(particleText("Theta.x must be in [0..180] range and Theta.x > Theta.y"));
        }
        p.Theta[0] = v[0] * kDegToRad;
        p.Theta[1] = v[1] * kDegToRad;
    }
    bool gravityStartGiven = false;
    if (value(file, sect, "Gravity", text)) {
        const int n = readNumbers(text, v, 3);
        // One number is a constant pull along z, for the start and the end alike. Two or three
        // numbers set the start only, and a GravityStart line is then ignored.
        if (n == 1) {
            p.GravityStart[0] = p.GravityStart[1] = p.GravityEnd[0] = p.GravityEnd[1] = 0.0f;
            p.GravityStart[2] = p.GravityEnd[2] = v[0];
        } else if (n > 1) {
            std::copy(v, v + 3, p.GravityStart);
            gravityStartGiven = true;
        }
    }
    if (!gravityStartGiven && value(file, sect, "GravityStart", text)) {
        readNumbers(text, p.GravityStart, 3);
    }
    if (value(file, sect, "GravityVar", text)) {
        readNumbers(text, p.GravityVar, 3);
    }
    // Read after Gravity, so that it can replace the end that a single number there has set.
    if (value(file, sect, "GravityEnd", text)) {
        readNumbers(text, p.GravityEnd, 3);
    }
    if (value(file, sect, "GasResist", text)) {
        readNumbers(text, v, 3);
        std::copy(v, v + 2, p.GasResist);
    }
    if (value(file, sect, "LimitDeccel", text)) {
        readNumbers(text, v, 3);
        if (!(v[1] < 1.0f)) {
            prompt(particleText("Invalid m_LimitDeccel[1] (%g). must be in [0..1) range", v[1]));
        }
        std::copy(v, v + 2, p.LimitDeccel);
    }
    if (value(file, sect, "WindK", text)) {
        const float k = FastAtof(text);
        p.WindK = std::clamp(k, 0.0f, kMaxWindK);
        if (p.WindK != k) {
            WARNING("Particle '%s.%s' : WindK %g clamped to %g", m_fileName.c_str(), m_section.c_str(), k, p.WindK);
        }
    }
}

void ParticleFileReader::readEmission(SectFile& file, int sect, PS_Params& p) {
    char text[kValueSize];
    float v[3];
    if (value(file, sect, "emitterSize", text)) {
        readNumbers(text, p.emitterSize, 3);
    }
    // Shares its storage with emitterSize and wins when a section gives both.
    if (value(file, sect, "SegmentParams", text)) {
        readNumbers(text, p.emitterSize, 3);
    }
    if (value(file, sect, "LineEmitter", text)) {
        p.LineEmitter = flagAboveZero(text);
    }
    if (value(file, sect, "SystemLife", text)) {
        readNumbers(text, v, 3);
        // The first and third numbers are used and the second is skipped: "5 0 2" stores 5 and 2.
        p.SystemLife[0] = v[0];
        p.SystemLife[1] = v[2];
    }
    if (value(file, sect, "FadeTime", text)) {
        p.FadeTime = FastAtof(text);
    }
    if (value(file, sect, "ParticlesPerSec", text)) {
        p.ParticlesPerSec = FastAtof(text);
    }
    if (value(file, sect, "nParticles", text)) {
        const int n = readNumbers(text, v, 3);
        if (n >= 2 && v[0] > v[1]) {
            prompt(particleText("nParticles Max must be great then Min"));
        }
        // Clamped before the cast, since converting a float that does not fit an int is undefined.
        // With one number, the minimum and the maximum are the same.
        p.nParticles[0] = static_cast<int>(std::clamp(v[0], -1e9f, 1e9f));
        p.nParticles[1] = n >= 2 ? static_cast<int>(std::clamp(v[1], -1e9f, 1e9f)) : p.nParticles[0];
    }
    // Writes straight into the field, so a shorter line sets the remaining numbers to 0 and does
    // not keep inherited ones.
    auto three = [&](const char* key, float* out) {
        if (value(file, sect, key, text)) {
            readNumbers(text, out, 3);
        }
    };
    three("SystemPhiThetaRad", p.SystemPhiThetaRad);
    three("Attractor", p.Attractor);
    three("Offset", p.Offset);
    three("SystemSpeedVarTheta", p.SystemSpeedVarTheta);
    three("DistMinMax", p.DistMinMax);
    if (value(file, sect, "Attractive", text)) {
        readNumbers(text, v, 3);
        p.Attractive[0] = v[0];
        p.Attractive[1] = v[1];
        // Align has no key of its own here but is the third number of Attractive: 2 gives 2.4, cut
        // to 2, and a missing one gives 0.4, cut to 0.
        p.Align = static_cast<int>(std::clamp(v[2] + kAlignRounding, -1e6f, 1e6f));
    }
    if (value(file, sect, "SpeedMinMax", text)) {
        readNumbers(text, v, 3);
        // A single number above 0 is refused too, as its missing maximum reads as 0.
        if (v[0] > v[1]) {
            prompt(particleText("SpeedMinMax Max must be great then Min"));
        }
        p.SpeedMinMax[0] = std::clamp(v[0], 0.0f, kMaxSpeed);
        p.SpeedMinMax[1] = std::clamp(v[1], 0.0f, kMaxSpeed);
    }
    if (value(file, sect, "Colliding", text)) {
        p.Colliding = FastAtof(text);
    }
    if (value(file, sect, "LandOffset", text)) {
        p.LandOffset = FastAtof(text);
    }
}

void ParticleFileReader::readLook(SectFile& file, int sect, const std::string& fileName, PS_Params& p) {
    char text[kValueSize];
    if (value(file, sect, "Lighted", text)) {
        p.Lighted = flagAboveZero(text);
    }
    if (value(file, sect, "Emissive", text)) {
        const float e = FastAtof(text);
        if (!(e >= 0.0f && e <= 1.0f)) {
            prompt(particleText("Invalid Emissive (%g). must be in [0..1] range", e));
        }
        p.Emissive = e;
    }
    // Stands outside the Emissive branch, so that an inherited Emissive also overrides a Lighted
    // given in this section.
    if (p.Emissive > kMinEmissive) {
        p.Lighted = false;
    }
    if (value(file, sect, "NoCastShadow", text)) {
        // Anything that does not begin with '0' counts as set, even "-1", unlike the flags read
        // with flagAboveZero.
        p.NoCastShadow = text[0] != '0';
    }
    if (value(file, sect, "TrailSprite", text)) {
        readTrailSprite(text, p);
    }
    if (value(file, sect, "Material", text)) {
        // Both are emptied first, or a new material of another class would leave the inherited
        // texture in place beside it.
        p.material.reset();
        p.diffuseTexture.reset();
        p.material = Ref<FObj>::adopt(FObj::GetSub(fileName.c_str(), text));
        if (auto* material = dynamic_cast<MeshMaterial_t*>(p.material.get())) {
            p.diffuseTexture = Ref<GObj>::share(material->GetParam_Texture("DiffuseTexture"));
        } else if (!p.material) {
            WARNING("[%s] : Material '%s' not found!", m_section.c_str(), text);
        }
    }
    if (value(file, sect, "EffectName", text)) {
        char full[FObj::kNameBuffer] = {};
        // Only the file's existence is checked here; the child itself is loaded later, in
        // checkChildLight.
        if (!FObj::MakeFullName(fileName.c_str(), text, full, sizeof full) || !File::Exists(full)) {
            prompt(particleText("EffectName : File '%s' not found", text));
        }
        p.EffectName = text;
    }
    if (value(file, sect, "TrailSpriteMaterial", text)) {
        p.trailMaterial.reset();
        p.trailMaterial = Ref<FObj>::adopt(FObj::GetSub(fileName.c_str(), text));
    }
}

// Reads up to three named numbers from one line, such as "TransitionK=0.5 SpriteDiv=2". Those not
// named keep their default or inherited value, and each is checked before it is stored.
void ParticleFileReader::readTrailSprite(const char* text, PS_Params& p) {
    float v = 0.0f;
    const bool transition = subNumber(text, "TransitionK", v);
    if (transition) {
        if (!(v >= 0.0f && v <= 1.0f)) {
            prompt(particleText("Invalid TrailSprite.TransitionK (%g). must be in [0..1] range", v));
        }
        p.TrailSprite.TransitionK = v;
    }
    const bool minAlpha = subNumber(text, "MinSpriteAlpha", v);
    if (minAlpha) {
        if (!(v >= 0.0f && v <= 1.0f)) {
            prompt(particleText("Invalid TrailSprite.MinSpriteAlpha (%g). must be in [0..1] range", v));
        }
        p.TrailSprite.MinSpriteAlpha = v;
    }
    const bool div = subNumber(text, "SpriteDiv", v);
    if (div) {
        if (!(v >= kMinSpriteDiv)) {
            prompt(particleText("Invalid TrailSprite.SpriteDiv (%g). must be greate than 0.1", v));
        }
        p.TrailSprite.SpriteDiv = v;
    }
    // A line in which no sub-key could be read changes nothing, so it only earns a warning.
    if (!transition && !minAlpha && !div) {
        WARNING("'%s.%s' TrailSprite has invalid params : '%s'", m_fileName.c_str(), m_section.c_str(), text);
    }
}

}  // namespace corelib
