// Skeleton files and bone matrices.
#include "3d/skeleton/Skeleton.h"

#include "core/Error.h"
#include "core/FObjLink.h"
#include "file/SectFile.h"
#include "file/SectValueReader.h"
#include "sfs/StrSafe.h"

#include <cstdio>
#include <vector>

namespace corelib {

namespace {

// Loads a bone tree with its rest transforms from a sectioned text file, and composes a pose into
// object-space matrices. Load empties the old state, then read fills the hierarchy before the
// local matrices, because each local needs its parent's position. The matrix tables are indexed by
// hierarchy position, and the composing pass relies on a parent standing before its children.
// Entries of the animation list refer back to the skeleton, so ReleaseAnimations must empty the
// list before the object can go away.
CppClass g_skeletonClass("Skeleton");
WrapClass g_skeletonWrap("dornel.core.WSkeleton");
using SkeletonLink = TFObjLink<Skeleton>;
SkeletonLink g_skeletonLink(&g_skeletonClass, "ske");

constexpr const char* kWho = "Skeleton";
constexpr int kValueBuffer = 1024;
constexpr int kTransformValues = 12;
// Slots 3, 7, 11 and 15 are skipped and keep their identity values. The fourth number lands in
// slot 4, the tenth in slot 12.
constexpr int kTransformSlots[kTransformValues] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};

/// One `.ske` file being read.
class SkeReader {
public:
    explicit SkeReader(const char* fileName) : m_name(fileName) { m_file.Load(fileName, ';'); }

    int boneCount() {
        int sect = m_file.FindSect("[General]");
        if (sect < 0 || !m_file.GetElem(sect, "NumBones", m_text, kValueBuffer)) {
            sect = m_file.FindSectMust("[Common]");
            m_file.GetElemMust(sect, "NumBones", m_text, kValueBuffer);
        }
        int n = 0;
        m_reader.GetInt("NumBones", m_text, &n);
        return n;
    }

    int boneSection(int i) {
        char header[32];
        std::snprintf(header, sizeof header, "[Bone%i]", i);
        return m_file.FindSectMust(header);
    }

    /// The first word of a required element, copied within size (longer is the join's internal error).
    void word(int sect, const char* key, const char* what, char* out, int size) {
        m_file.GetElemMust(sect, key, m_text, kValueBuffer);
        // Str_AddSafe joins onto what is there, so the buffer must start as an empty text.
        out[0] = '\0';
        Str_AddSafe(out, m_reader.GetString(what, m_text), size);
    }

    /// Like word, but an element without any value gives an empty text.
    void wordOrEmpty(int sect, const char* key, const char* what, char* out, int size) {
        m_file.GetElemMust(sect, key, m_text, kValueBuffer);
        out[0] = '\0';
        if (m_reader.HasValue(m_text)) {
            Str_AddSafe(out, m_reader.GetString(what, m_text), size);
        }
    }

    /// Up to twelve numbers over the identity: the three axis rows, then the translation row.
    void transform(int sect, Matrix4_<float>& out) {
        m_file.GetElemMust(sect, "TMtoRoot", m_text, kValueBuffer);
        out.setIdentity();
        char* text = m_text;
        // Only the first turn passes the text; null afterwards makes the reader go on from where
        // it stopped. With nine numbers in the file the loop ends at slot 12, and the translation
        // stays zero.
        for (int slot : kTransformSlots) {
            if (!m_reader.HasValue(text)) {
                break;
            }
            m_reader.GetFloats("TMtoRoot", text, &out.m[slot], 1);
            text = nullptr;
        }
    }

    const char* name() const { return m_name; }

private:
    const char* m_name;
    SectFile m_file;
    SectValueReader m_reader;
    char m_text[kValueBuffer] = {};
};

}  // namespace

Skeleton::Skeleton() {
    m_local[0].setIdentity();
}

Skeleton::~Skeleton() noexcept(false) {
    // Every entry of the list holds a reference to this skeleton, so the list is empty by now.
    m_animations.Free();
}

CppClass* Skeleton::GetCppClass() const {
    return &g_skeletonClass;
}

WrapClass* Skeleton::GetWrapClass() const {
    return &g_skeletonWrap;
}

int Skeleton::Load() {
    try {
        // The old animations were bound to the bones about to be replaced, so they go first.
        clear();
        read();
    } catch (...) {
        return 0;
    }
    return 1;
}

void Skeleton::clear() {
    ReleaseAnimations();
    m_hierarchy.SetCount(0);
    m_rootBone = 0;
}

void Skeleton::read() {
    SkeReader file(Name());
    const int n = file.boneCount();
    if (n < 1) {
        CoreERROR("%s: No bones in file '%s'", kWho, Name());
    }
    // m_local has exactly kMaxBones entries, so this test has to come before the loops: 510 bones
    // pass, 511 do not.
    if (n > kMaxBones) {
        CoreERROR("%s: Too many bones (%i, max is %i) in file '%s'", kWho, n, kMaxBones, Name());
    }
    m_hierarchy.SetCount(n);
    // Indexed by file order, unlike m_local; Order turns a hierarchy position into this index.
    std::vector<Matrix4_<float>> toRoot(static_cast<size_t>(n));
    char name[kMaxBoneName + 1];
    char parent[kMaxBoneName + 1];
    for (int i = 0; i < n; ++i) {
        const int sect = file.boneSection(i);
        file.word(sect, "Name", "bonename", name, sizeof name);
        parent[0] = '\0';
        if (i > 0) {
            file.wordOrEmpty(sect, "Parent", "parentname", parent, sizeof parent);
        }
        m_hierarchy.add(0, i, name, parent);
        file.transform(sect, toRoot[static_cast<size_t>(i)]);
    }
    // Every table is kept by hierarchy position: local = own root transform, then the parent's inverse.
    m_local[0].setIdentity();
    // Position 0 is the root and has no parent to invert. Without rotation, a parent at z 10 and a
    // child at z 15 give a local z of 5.
    for (int k = 1; k < n; ++k) {
        Matrix4_<float> parentFromRoot = toRoot[static_cast<size_t>(m_hierarchy.Order(m_hierarchy.Relatives(k).parent))];
        parentFromRoot.invert();
        m_local[k].mul(parentFromRoot, toRoot[static_cast<size_t>(m_hierarchy.Order(k))]);
    }
    m_rootBone = m_hierarchy.Order(0);
}

// The binding is made before the search because entries are compared by their loaded objects, not
// by name. A duplicate is dropped on return and the list stays as it was.
int Skeleton::AddAnimation(const char* name) {
    SkelAnimationPtr binding(this, name);
    for (int i = 0; i < m_animations.size(); ++i) {
        const SkelAnimationPtr& entry = m_animations[i];
        if (entry.GetSkeleton() == binding.GetSkeleton() && entry.GetAnimation() == binding.GetAnimation()) {
            return i;
        }
    }
    return m_animations.Add(binding);
}

void Skeleton::ComputeBoneMatrices(const SkelPose& pose, TArray<MatrixSse_t>& out) const {
    const int n = BonesCount();
    if (out.size() < n) {
        out.resize(n);
    }
    for (int k = 0; k < n; ++k) {
        if (pose.valid[k]) {
            PosOriToMatrix(pose.bone[k], out[k]);
        } else {
            static_cast<Matrix4_<float>&>(out[k]) = m_local[k];
        }
    }
    // Runs upwards so that out[p] is already in object space when its child uses it. A chain with
    // x offsets 1, 2 and 3 becomes 1, 3 and 6.
    for (int k = 1; k < n; ++k) {
        const int p = m_hierarchy.Relatives(k).parent;
        // The destination is also an operand, so mul has to allow that.
        out[k].mul(out[p], out[k]);
    }
}

void Skeleton::ReleaseAnimations() {
    if (m_animations.size() == 0) {
        m_animations.Free();
        return;
    }
    // The entries hold references to this skeleton: keep it alive until the list is gone.
    Link();
    // The list is moved out first, so the member is already empty while the entries give back
    // their references.
    ArrayGrow<SkelAnimationPtr> entries(std::move(m_animations));
    m_animations.step = kAnimationsStep;
    entries.Free();
    // This may drop the last reference, so no member may be touched after it.
    Unlink();
}

void Skeleton::ReleaseAllAnimations() {
    std::vector<Skeleton*> skeletons;
    {
        std::lock_guard lock(GObj::CS);
        // The walk only collects, holding a reference to each skeleton; releasing waits until the
        // lock is gone, since it can delete objects.
        for (FObj* at = FObj::NextFObj(nullptr); at; at = FObj::NextFObj(at)) {
            if (at->GetCppClass() == &g_skeletonClass) {
                at->Link();
                skeletons.push_back(static_cast<Skeleton*>(at));
            }
        }
    }
    for (Skeleton* skeleton : skeletons) {
        skeleton->ReleaseAnimations();
        skeleton->Unlink();
    }
}

}  // namespace corelib
