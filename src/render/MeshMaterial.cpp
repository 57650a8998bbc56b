// Mesh materials: reading `.mma` files with inherited sections, the painter and the declared parameters.
#include "render/MeshMaterial.h"

#include "frame/RenderQueue.h"

#include "HAL/d3d11/ShaderManager.h"
#include "context/Context.h"
#include "core/Error.h"
#include "core/FObjLink.h"
#include "file/SectFile.h"
#include "file/SectValueReader.h"
#include "frame/RenderPassMode.h"
#include "render/MatPainter.h"
#include "render/MatTexture.h"
#include "sfs/Fingerprint.h"
#include "sfs/StrSafe.h"

#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

namespace corelib {

namespace {

CppClass g_materialClass("MeshMaterial_t");
WrapClass g_materialWrap("dornel.core.MeshMat");
TFObjLink<MeshMaterial_t> g_materialLink(&g_materialClass, "mma");

// MakeFullName resolves a name relative to a file, so this path ends in a file name although only
// its folder counts.
constexpr const char kPaintersBase[] = "$core/painters/a.a";
constexpr int kPainterPath = 256;
// KeyHash never answers these two values; a key that hashes to either gets kReplacementHash
// instead.
constexpr uint32_t kReservedHashA = 0x80000000u;
constexpr uint32_t kReservedHashB = 0x80000001u;
constexpr uint32_t kReplacementHash = 0x80000002u;
constexpr int kBasedOnLength = 7;

/// One line of the key table.
struct KeyRecord {
    // The whole line, key included; valueOf finds the value behind the first keyLength characters.
    std::string line;
    int keyLength = 0;
    // Set when the first shader parameter takes the value; type then holds that parameter's kind,
    // and is -1 before.
    bool used = false;
    int type = -1;
};

/// A section being read.
struct Frame {
    // Kept because a basedOn line in this section names its file relative to this one.
    std::string file;
    std::shared_ptr<SectFile> sections;
    int sect = 0;
    int count = 0;
    // Index of the next line to read. It lets the section go on after its basedOn line once the
    // inherited section is finished.
    int next = 0;
};

// Does not stop at a terminator, so callers compare the lengths first. The casts keep characters
// above 127 valid for tolower.
bool sameNoCaseN(const char* a, const char* b, int n) {
    for (int i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// A key ends at the first control character or blank; the terminator counts as one, so the scan
// stops at the end of the line.
int keyLength(const char* line) {
    int n = 0;
    while (static_cast<unsigned char>(line[n]) > ' ') {
        ++n;
    }
    return n;
}

// Texture kinds are interchangeable here, so one texture value can serve parameters that differ
// only in their texture kind.
bool sameTextureKind(int a, int b) {
    return a == b || (IsTextureParamType(a) && IsTextureParamType(b));
}

/// The reading of one material: its frames, its section files and its key table.
class MaterialReader {
public:
    // "stone.mma wet" opens section "[wet]" of stone.mma; a reference without a blank opens
    // "[Common]".
    explicit MaterialReader(const char* reference) {
        const char* blank = std::strchr(reference, ' ');
        std::string file = blank ? std::string(reference, static_cast<size_t>(blank - reference)) : reference;
        std::string section = blank ? "[" + std::string(blank + 1) + "]" : "[Common]";
        push(file, section);
    }

    void readAll() {
        // Reads depth first from a stack: a basedOn line pushes its section, which is read to its
        // end before the rest of the current one. Lines after basedOn therefore override inherited
        // values, while lines before it are overridden by them.
        while (!m_frames.empty()) {
            Frame& top = m_frames.back();
            if (top.next >= top.count) {
                m_frames.pop_back();
                continue;
            }
            char line[MeshMaterial_t::kMaxLine];
            // next is advanced before the line is taken, because taking it may push a frame and
            // move the vector, after which top is no longer valid.
            top.sections->GetElemByIdx(top.sect, top.next++, line, sizeof line);
            take(line);
        }
    }

    const KeyRecord* find(const char* key) { return lookUp(key, static_cast<int>(std::strlen(key))); }
    KeyRecord* lookUp(const char* key, int length) {
        auto it = m_keys.find(MeshMaterial_t::KeyHash(key, length));
        if (it == m_keys.end()) {
            return nullptr;
        }
        KeyRecord& record = it->second;
        // The hash ignores case but this comparison does not, so a key written in another case
        // than the one asked for is reported as a clash, just like two different keys with one
        // hash.
        if (record.keyLength != length || std::strncmp(record.line.c_str(), key, static_cast<size_t>(length)) != 0) {
            INTERNAL_ERROR("%s: names clash ('%s' and '%s')", m_fileName.c_str(), key, record.line.c_str());
        }
        return &record;
    }
    const std::string& fileName() const { return m_fileName; }

private:
    void take(char* line) {
        const int length = keyLength(line);
        if (length == kBasedOnLength && sameNoCaseN(line, "basedOn", kBasedOnLength)) {
            inherit(line);
            return;
        }
        const uint32_t hash = MeshMaterial_t::KeyHash(line, length);
        // The table is keyed by hash alone, so an existing record must be checked to hold the same
        // key before it is replaced.
        auto [it, fresh] = m_keys.try_emplace(hash);
        KeyRecord& record = it->second;
        if (!fresh && (record.keyLength != length ||
                       !sameNoCaseN(record.line.c_str(), line, length))) {
            INTERNAL_ERROR("mma names clash");
        }
        // The later line replaces the earlier one entirely, including the spelling of the key.
        record.line = line;
        record.keyLength = length;
    }

    void inherit(char* line) {
        SectValueReader reader;
        // Starts the reader on this line and consumes the "basedOn" key; the calls with null go on
        // from there.
        reader.GetString("mma", line);
        std::string base = reader.GetString("mma base", nullptr);
        const std::string parent = m_frames.back().file;
        // A base starting with "-" means the same file, and a section name must follow: "basedOn -
        // wet" reads "[wet]" of the current file.
        if (base[0] == '-') {
            const std::string section = reader.GetString("mma section", nullptr);
            push(parent, "[" + section + "]");
            return;
        }
        char resolved[MeshMaterial_t::kMaxLine];
        FObj::MakeFullName(parent.c_str(), base.c_str(), resolved, sizeof resolved);
        std::string section = "[Common]";
        // The section is optional for another file; without it the base's "[Common]" is read.
        if (reader.HasValue(nullptr)) {
            section = "[" + std::string(reader.GetString("mma section", nullptr)) + "]";
        }
        push(resolved, section);
    }

    void push(const std::string& file, const std::string& section) {
        // The stack depth is the only guard against sections that inherit each other in a circle,
        // which would otherwise push frames without end.
        if (static_cast<int>(m_frames.size()) >= MeshMaterial_t::kMaxFrames) {
            CoreERROR("MeshMaterial: 'use': Recursion or too deep level");
        }
        // The first file pushed is the material's own; its name stays for error messages while
        // bases are read.
        if (m_fileName.empty()) {
            m_fileName = file;
        }
        Frame frame;
        frame.file = file;
        frame.sections = sectionFile(file);
        frame.sect = frame.sections->FindSect(section.c_str());
        if (frame.sect < 0) {
            CoreERROR("Can't find '%s' in file '%s'", section.c_str(), file.c_str());
        }
        frame.count = frame.sections->GetNumElems(frame.sect);
        m_frames.push_back(std::move(frame));
    }

    /// Each file is read once per material.
    std::shared_ptr<SectFile> sectionFile(const std::string& file) {
        auto it = m_files.find(file);
        if (it != m_files.end()) {
            return it->second;
        }
        auto loaded = std::make_shared<SectFile>();
        loaded->Load(file.c_str(), ';');
        // Entered after loading, so later frames of the same file share this object instead of
        // reading it again.
        m_files[file] = loaded;
        return loaded;
    }

    std::vector<Frame> m_frames;
    std::map<std::string, std::shared_ptr<SectFile>> m_files;
    std::unordered_map<uint32_t, KeyRecord> m_keys;
    std::string m_fileName;

public:
    /// The value text of a record: the text after the key and its blanks.
    static const char* valueOf(const KeyRecord& record) {
        const char* at = record.line.c_str() + record.keyLength;
        while (*at == ' ') {
            ++at;
        }
        return at;
    }
    std::unordered_map<uint32_t, KeyRecord>& keys() { return m_keys; }
};

/// The value text with its second token followed by "SRGB".
std::string srgbText(const char* value) {
    SectValueReader reader;
    // The reader is given writable text, so it works on a copy and the record's line stays intact.
    std::string copy(value);
    std::string first = reader.GetString("error", copy.data());
    std::string second = reader.GetString("error", nullptr);
    // Tokens are joined again with single blanks: "a b c" becomes "a bSRGB c".
    std::string out = first + " " + second + "SRGB";
    while (reader.HasValue(nullptr)) {
        out += " ";
        out += reader.GetString("error", nullptr);
    }
    return out;
}

// Hands the reader from read to takeParameters. It points at a local of read, so it is set only
// around that call and cleared on both the normal and the throwing way out.
MaterialReader* g_reader = nullptr;

}  // namespace

// While this is null, drawPending draws nothing.
MeshMaterial_t::DrawObjectHook MeshMaterial_t::drawObjectHook = nullptr;

// Checksum of the key without regard to case, with the reserved values replaced. Different keys
// may still meet in one value, which is why the reader compares the text as well.
uint32_t MeshMaterial_t::KeyHash(const char* key, int length) {
    uint32_t crc = 0;
    Crc32_BufNoCase(reinterpret_cast<const uint8_t*>(key), length, &crc);
    return crc == kReservedHashA || crc == kReservedHashB ? kReplacementHash : crc;
}

MeshMaterial_t::~MeshMaterial_t() noexcept(false) {
    Clear();
}

CppClass* MeshMaterial_t::GetCppClass() const {
    return &g_materialClass;
}

WrapClass* MeshMaterial_t::GetWrapClass() const {
    return &g_materialWrap;
}

// Gives back the painter and the combined atlas material and nulls both, so it can run repeatedly.
// The null painter is also what restoreDevice takes as the sign that a load is needed. Pending
// objects are left alone.
void MeshMaterial_t::Clear() {
    params.Clear();
    flags = 0;
    GObj::UnlinkB(painter);
    painter = nullptr;
    GObj::UnlinkB(atlas.combined);
    atlas.combined = nullptr;
}

int MeshMaterial_t::Load() {
    try {
        read();
    } catch (...) {
        Clear();
        return 0;
    }
    loadFrame = g_frameCounter;
    // Reached only after a successful read, so a material whose first load fails does not follow
    // the device.
    followDevice();
    return 1;
}

void MeshMaterial_t::followDevice() {
    // The callbacks are filled in only when Register answers true; they receive this object
    // through target.
    if (m_device.Register()) {
        m_device.node().target = this;
        m_device.node().release = &MeshMaterial_t::releaseDevice;
        m_device.node().restore = &MeshMaterial_t::restoreDevice;
    }
}

void MeshMaterial_t::releaseDevice(void* self) { static_cast<MeshMaterial_t*>(self)->Clear(); }

void MeshMaterial_t::restoreDevice(void* self) {
    auto* material = static_cast<MeshMaterial_t*>(self);
    // A material that already has its painter again is not read a second time.
    if (!material->painter) {
        material->Load();  // a failure is in the log; the material then draws nothing, as after a failed reload
    }
}

int MeshMaterial_t::reLoad() {
    // Answers 2 and keeps everything as it is while the painter has not been loaded in this frame;
    // otherwise 1 or 0 tells whether the new load worked. A material without a painter goes
    // straight to loading.
    if (painter && !painter->LoadedThisFrame()) {
        return 2;
    }
    Clear();
    return Load() ? 1 : 0;
}

void MeshMaterial_t::read() {
    Clear();
    MaterialReader reader(Name());
    // All sections must be read before the first lookup, since a later line can still replace a
    // value.
    reader.readAll();
    // The presence of the key sets the flag; its value is not looked at.
    if (reader.find("$groundmask")) {
        flags |= kMatGroundMask;
    }
    if (reader.find("$grassmask")) {
        flags |= kMatGrassMask;
    }
    if (reader.find("$nocastshadow")) {
        flags |= kMatNoCastShadow;
    }
    const KeyRecord* painterLine = reader.find("Painter");
    if (!painterLine) {
        CoreERROR("%s: var '%s' not found", reader.fileName().c_str(), "Painter");
    }
    // A painter value "lit" names "lit.mpa" in the painters folder, whatever folder the material
    // is in.
    std::string painterFile = MaterialReader::valueOf(*painterLine);
    painterFile += ".mpa";
    char path[kPainterPath];
    FObj* object = nullptr;
    try {
        if (FObj::MakeFullName(kPaintersBase, painterFile.c_str(), path, sizeof path)) {
            object = FObj::Get(path);
        }
    } catch (const char*) {
        object = nullptr;
    }
    // The reference that came from Get now belongs to painter, and Clear gives it back. An object
    // of another class is unlinked here instead.
    painter = dynamic_cast<MatPainter_t*>(object);
    if (!painter) {
        GObj::UnlinkB(object);
        CoreERROR("Can't load painter '%s'", painterFile.c_str());
    }
    g_reader = &reader;
    try {
        takeParameters();
    } catch (...) {
        g_reader = nullptr;
        throw;
    }
    g_reader = nullptr;
}

// The shaders decide what is stored: their declared parameters are looked up in the key table, and
// keys that no shader declares are left out. Needs painter and g_reader set, as read does.
void MeshMaterial_t::takeParameters() {
    MaterialReader& reader = *g_reader;
    for (int technique = 0; technique < kTechniques; ++technique) {
        const MatPainterPass* pass = painter->Technique(technique);
        if (!pass || !pass->program) {
            continue;
        }
        for (int stage = 0; stage < 2; ++stage) {
            halShader2* shader = pass->program->shaders[stage];
            if (!shader) {
                continue;
            }
            auto takeOne = [&](const halShaderParameter2& parameter) {
                const char* name = parameter.name.c_str();
                KeyRecord* record = reader.lookUp(name, static_cast<int>(std::strlen(name)));
                // The material does not give this parameter a value, which is no error.
                if (!record) {
                    return;
                }
                // Techniques and stages often declare the same name. The value is stored once, and
                // later declarations are only checked for an agreeing kind.
                if (record->used) {
                    if (!sameTextureKind(record->type, parameter.kind)) {
                        CoreERROR("'%s': Material parameter '%s' differ in type in different shaders",
                                  reader.fileName().c_str(), name);
                    }
                    return;
                }
                record->used = true;
                record->type = parameter.kind;
                std::string value = MaterialReader::valueOf(*record);
                // Colour textures are recognised by the parameter name alone, so a texture
                // parameter with "diffuse" or "overlay" in its name gets the SRGB variant of the
                // second word of its value.
                const bool colourTexture = IsTextureParamType(parameter.kind) &&
                                           (Str_WildMatchNoCase(name, "*diffuse*") || Str_WildMatchNoCase(name, "*overlay*"));
                if (colourTexture) {
                    value = srgbText(value.c_str());
                }
                // Checked after the suffix is added, because that can push a value over the limit.
                if (value.size() >= static_cast<size_t>(kMaxLine)) {
                    CoreERROR("%s: too long string '%s'", reader.fileName().c_str(), name);
                }
                params.Add(name, parameter.kind, value.data(), this);
            };
            for (const auto& variable : shader->ownBuffer.variables) {
                takeOne(*variable);
            }
            for (const auto& resource : shader->resources) {
                takeOne(*resource);
            }
        }
    }
}

// The copy shares the painter through a reference of its own and takes over parameters, flags and
// load frame. The atlas and the pending objects are not carried over.
GObj* MeshMaterial_t::Clone() {
    auto* copy = new MeshMaterial_t;
    copy->SetName(Name());
    GObj::EnterCS();
    copy->painter = painter ? static_cast<MatPainter_t*>(painter->Link()) : nullptr;
    GObj::LeaveCS();
    copy->params = params;
    copy->flags = flags;
    copy->loadFrame = loadFrame;
    return copy;
}

void MeshMaterial_t::ChangeParam(const char* name, const char* text, bool warn) {
    if (!params.ParseValue(name, text, this) && warn) {
        WARNING("%s: param %s not found.", Name(), name);
    }
}

MatTexture_t* MeshMaterial_t::GetParam_Texture(const char* name) {
    // The shader may have declared the texture as either kind, so both are tried before warning.
    void* value = params.FindValue(name, SPT_SAMPLER);
    if (!value) {
        value = params.FindValue(name, SPT_RESOURCEVIEW);
    }
    if (!value) {
        WARNING("%s: texture param %s not found.", Name(), name);
        return nullptr;
    }
    GObj* reference = nullptr;
    // The value is raw storage holding an object pointer, so its bytes are copied out. The result
    // is borrowed: no reference is added for the caller.
    std::memcpy(&reference, value, sizeof reference);
    return dynamic_cast<MatTexture_t*>(reference);
}

const float* MeshMaterial_t::GetUVScale() {
    return static_cast<const float*>(params.FindValue("uv_scale", -1));
}

MatPainterPass* MeshMaterial_t::GetCurrentPass() const {
    return painter ? painter->CurrentPass() : nullptr;
}

MatPainterPass* MeshMaterial_t::GetTechnicA() const {
    return painter ? painter->Technique(kTechnicA) : nullptr;
}

bool MeshMaterial_t::IsOpaque() const {
    const MatPainterPass* pass = GetCurrentPass();
    // Without a painter or current pass the answer is false, so false does not by itself mean
    // blended.
    return pass && pass->drawBucket == 0 && !pass->IsBlended();
}

// A painter loaded in this frame counts as well, even when the material itself is older.
bool MeshMaterial_t::IsLoadedThisFrame() const {
    return loadFrame == g_frameCounter || (painter && painter->LoadedThisFrame());
}

// Adds the object only to an empty list. The pair of -1 means no instances yet; QueueInstance
// fills it if the same key comes later.
void MeshMaterial_t::AddPendingObject(void* object) {
    if (m_objects.empty()) {
        m_objects.push_back(object);
        m_indexPairs.push_back(-1);
        m_indexPairs.push_back(-1);
    }
}

// Keeps two indices per object, its first and its latest instance. If an object's instances get
// indices 4 and then 9, its pair goes from 4, 4 to 4, 9, and the second AddInstance call receives
// 4 as the previous index.
int32_t MeshMaterial_t::QueueInstance(void* key, const InstanceRecord& record) {
    RenderQueue& queue = GetRenderQueue();
    for (size_t i = 0; i < m_objects.size(); ++i) {
        if (m_objects[i] != key) {
            continue;
        }
        int32_t& last = m_indexPairs[i * 2 + 1];
        const int32_t index = queue.AddInstance(record, last);
        // True for an entry made by AddPendingObject, whose first instance arrives only now.
        if (m_indexPairs[i * 2] < 0) {
            m_indexPairs[i * 2] = index;
        }
        last = index;
        return index;
    }
    const int32_t index = queue.AddInstance(record, -1);
    m_objects.push_back(key);
    m_indexPairs.push_back(index);
    m_indexPairs.push_back(index);
    return index;
}

// firstIndex may be null; it receives -1 for an object without instances and stays untouched when
// i is out of range.
void* MeshMaterial_t::GetPendingObject(int i, int* firstIndex) const {
    if (i < 0 || i >= GetPendingCount()) {
        return nullptr;
    }
    if (firstIndex) {
        *firstIndex = m_indexPairs[static_cast<size_t>(i) * 2];
    }
    return m_objects[static_cast<size_t>(i)];
}

// Both lists are emptied together, because object i owns entries 2i and 2i + 1 of the index list.
void MeshMaterial_t::ClearPending() {
    m_objects.clear();
    m_indexPairs.clear();
}

// A non-empty object list is taken as proof that the material is already queued, so this must be
// called before objects are added; otherwise the material would not be put in a bucket.
bool MeshMaterial_t::EnsureQueued() {
    return !m_objects.empty() || AddMaterialToDrawBucket(&m_queue);
}

MeshMaterialQueue::~MeshMaterialQueue() {
    // The draw queue was given this object's address, so it has to forget it before the memory
    // goes.
    ForgetQueuedMaterial(this);
}

DrawPass* MeshMaterialQueue::currentPass() {
    return m_material->GetCurrentPass();
}

void MeshMaterialQueue::bindParams(DrawPass& pass, float mipBias) {
    // The cast is unchecked: pass must be a MatPainterPass, such as the one currentPass answers.
    static_cast<MatPainterPass&>(pass).BindMaterialParams(m_material->params, mipBias);
}

void MeshMaterialQueue::drawPending() {
    if (!MeshMaterial_t::drawObjectHook) {
        return;
    }
    for (size_t i = 0; i < m_material->m_objects.size(); ++i) {
        // The hook receives the object's first instance index, which is -1 when none was queued.
        MeshMaterial_t::drawObjectHook(m_material, m_material->m_objects[i], m_material->m_indexPairs[i * 2]);
    }
}

QueuedMaterial* MeshMaterialQueue::atlasOf(float scale[2], float offset[2]) {
    MeshMaterial_t* combined = m_material->atlas.combined;
    // Without a combined material the answer is null and scale and offset are not written, so
    // callers must test the result before using them.
    if (!combined) {
        return nullptr;
    }
    for (int i = 0; i < 2; ++i) {
        scale[i] = m_material->atlas.uvScale[i];
        offset[i] = m_material->atlas.uvOffset[i];
    }
    return combined->Queued();
}

void MeshMaterialQueue::clearPending() {
    m_material->ClearPending();
}

// For sizes and differences of coordinates, which must not be shifted. With scale 0.5 and offset
// 0.25, 0.5 becomes 0.25 here, while TransformUV makes it 0.5.
void MeshMaterial_t::ScaleUV(float& u, float& v) const {
    u *= atlas.uvScale[0];
    v *= atlas.uvScale[1];
}

// For positions: scales first and then adds the offset, which is not scaled.
void MeshMaterial_t::TransformUV(float& u, float& v) const {
    u = u * atlas.uvScale[0] + atlas.uvOffset[0];
    v = v * atlas.uvScale[1] + atlas.uvOffset[1];
}

}  // namespace corelib
