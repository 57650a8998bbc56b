// Animation files, key search and sampling.
#include "3d/skeleton/SkelAnimation.h"

#include "3d/skeleton/SkelAnimationPtr.h"
#include "3d/skeleton/Skeleton.h"
#include "core/Error.h"
#include "core/FObjLink.h"
#include "file/SectFile.h"
#include "file/SectValueReader.h"
#include "sfs/StrSafe.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace corelib {

namespace {

// Reads a sectioned text file of key frames into an animation and turns times into interpolated
// bone transforms. Load empties the object and lets AniReader fill its arrays section by section;
// an exception on the way empties it again. Afterwards FindKeys converts a time into two frame
// indices and a fraction. SampleAnchor applies these to the anchor track, and Sample applies them
// to each bound pair to fill a pose.
CppClass g_animationClass("SkelAnimation");
WrapClass g_animationWrap("dornel.core.WFObj");
using SkelAnimationLink = TFObjLink<SkelAnimation>;
SkelAnimationLink g_animationLink(&g_animationClass, "ani");

constexpr int kValueBuffer = 1024;
constexpr const char* kTimeListName = "SkelAnim";
constexpr const char* kTimeListOwner = "SkelAnimation";
constexpr int kTimePointColumns = 2;

}  // namespace

/// One `.ani` file being read into its animation.
class AniReader {
public:
    AniReader(SkelAnimation& animation, const char* fileName) : m_anim(animation), m_name(fileName) {
        m_file.Load(fileName, ';');
    }

    // The order matters: the frame count from readCommon sizes the times, the anchor and the key
    // table, and the bone count from readBoneNames sizes the other side of that table. GetLength
    // reads the last frame time, so the range check has to follow readTimes.
    void read() {
        readBoneNames();
        readCommon();
        readTimes();
        if (m_anim.m_timeIn < 0 || m_anim.m_timeOut < 0 || m_anim.GetLength() < 0) {
            CoreERROR("SkinAnim: time data are damaged");
        }
        readBoneTracks();
        readAnchor();
        readTimePoints();
    }

private:
    void readBoneNames() {
        const int sect = m_file.FindSectMust("[AnimatedBones]");
        const int n = m_file.GetNumElems(sect);
        if (n < 1) {
            CoreERROR("No animated bones in %s", m_name);
        }
        // This limit also keeps the fixed sections array in readBoneTracks large enough.
        if (n > SkelAnimation::kMaxBones) {
            CoreERROR("Too many animated bones in %s (max is %i)", m_name, SkelAnimation::kMaxBones);
        }
        m_anim.m_boneNames.Alloc(n);
        for (int i = 0; i < n; ++i) {
            m_file.GetElemByIdx(sect, i, m_text, kValueBuffer);
            char* out = m_anim.m_boneNames[i].text;
            // The text starts empty because the next call adds to it. The size passed is the whole
            // buffer: 31 characters and the terminator.
            out[0] = '\0';
            Str_AddSafe(out, m_reader.GetString("bonename", m_text), SkelAnimation::kMaxBoneName + 1);
        }
    }

    void readCommon() {
        const int sect = m_file.FindSectMust("[Common]");
        // The name is optional: without the line it stays the empty string left by clear(), and a
        // longer one is cut to 255 characters.
        if (m_file.GetElem(sect, "Name", m_text, kValueBuffer)) {
            const char* name = m_reader.GetString("bonename", m_text);
            std::snprintf(m_anim.m_name, sizeof m_anim.m_name, "%s", name);
        }
        m_anim.m_numFrames = requiredInt(sect, "NumFrames");
        // With at least one frame required, a loaded animation has a last entry in m_times for
        // GetLength and FindKeys to index.
        if (m_anim.m_numFrames < 1) {
            m_anim.m_numFrames = 0;
            CoreERROR("Bad # of frames in animation file %s", m_name);
        }
        m_anim.m_timeIn = requiredInt(sect, "TimeIn");
        m_anim.m_timeOut = requiredInt(sect, "TimeOut");
        // The default goes in first, so a file without an FPS line keeps 30.
        m_anim.m_fps = SkelAnimation::kDefaultFps;
        if (m_file.GetElem(sect, "FPS", m_text, kValueBuffer)) {
            m_reader.GetFloats("FPS", m_text, &m_anim.m_fps, 1);
        }
    }

    int requiredInt(int sect, const char* key) {
        m_file.GetElemMust(sect, key, m_text, kValueBuffer);
        int value = 0;
        m_reader.GetInt(key, m_text, &value);
        return value;
    }

    void readTimes() {
        const int sect = m_file.FindSectMust("[Time]");
        const int frames = m_anim.m_numFrames;
        // A missing line is the reader's own error; asking for it first keeps the lists to the file's size.
        if (m_file.GetNumElems(sect) < frames) {
            // With 10 frames and 7 lines this asks for index 7, the first one missing.
            m_file.GetElemByIdx(sect, m_file.GetNumElems(sect), m_text, kValueBuffer);
        }
        m_anim.m_times.Alloc(frames);
        int filled = 0;
        for (int f = 0; f < frames; ++f) {
            m_file.GetElemByIdx(sect, f, m_text, kValueBuffer);
            m_reader.GetInt("time", m_text, &m_anim.m_times[f]);
            ++filled;
        }
        checkTimes(frames, filled);
    }

    // Times must rise strictly because FindKeys divides by the gap between neighbouring frames and
    // by the whole span. For 0, 40, 40 the loop stops at f = 2 with the "same time" error; for 0,
    // 40, 30 it reports decreasing time.
    void checkTimes(int capacity, int filled) {
        const int* t = m_anim.m_times.data;
        if (filled < 1) {
            CoreERROR("Timelist('%s'):check(%s) No data at all", kTimeListName, kTimeListOwner);
        }
        for (int f = 1; f < filled; ++f) {
            if (t[f] == t[f - 1]) {
                CoreERROR("Timelist('%s'):check(%s) same time detected (frames:%i,%i; time:%i; ntot:%i,nfil:%i)",
                          kTimeListName, kTimeListOwner, f - 1, f, t[f], capacity, filled);
            }
            if (t[f] < t[f - 1]) {
                CoreERROR(
                    "Timelist('%s'):check(%s) decreasing time detected (frames:%i,%i; times:%i,%i; ntot:%i,nfil:%i)",
                    kTimeListName, kTimeListOwner, f - 1, f, t[f - 1], t[f], capacity, filled);
            }
        }
    }

    /// Every bone's section is found, and holds enough lines, before the key table is made.
    void readBoneTracks() {
        const int n = m_anim.BonesCount();
        const int frames = m_anim.m_numFrames;
        int sections[SkelAnimation::kMaxBones];
        for (int i = 0; i < n; ++i) {
            char header[32];
            std::snprintf(header, sizeof header, "[AnimBone%i]", i);
            sections[i] = m_file.FindSectMust(header);
            requireLines(sections[i], frames);
        }
        // Keys are stored frame by frame: bone b of frame f is at f * n + b, the formula Key()
        // uses. Changing the layout means changing both.
        m_anim.m_keys.Alloc(frames * n);
        // The stride, in bytes, spans one whole frame of records, so each bone's track fills its
        // own column. With 3 bones, bone 1 starts at record 1 and goes on to records 4 and 7.
        const int stride = static_cast<int>(sizeof(PosOri)) * n;
        for (int i = 0; i < n; ++i) {
            readTrack(sections[i], &m_anim.m_keys[i], stride);
        }
    }

    // The anchor is optional, and an empty array is what HasAnchor reports as none. When present
    // it has one record per frame, timed by the same m_times as the bones, so its stride is a
    // single record.
    void readAnchor() {
        const int sect = m_file.FindSect("[AnchorFrames]");
        if (sect < 0) {
            m_anim.m_anchor.Alloc(0);
            return;
        }
        requireLines(sect, m_anim.m_numFrames);
        m_anim.m_anchor.Alloc(m_anim.m_numFrames);
        readTrack(sect, m_anim.m_anchor.data, static_cast<int>(sizeof(PosOri)));
    }

    /// A section with fewer key lines than frames gets the block reader's error before anything is read.
    void requireLines(int sect, int frames) {
        if (m_file.GetNumElems(sect) < frames) {
            m_file.GetData2Block(sect, frames, 0, nullptr, 0, 0, nullptr, 0);
        }
    }

    /// Seven floats a line: the quaternion, then the position.
    void readTrack(int sect, PosOri* first, int stride) {
        // Both destinations lie in the same record and advance by the same stride, so each line
        // fills one PosOri.
        m_file.GetData2Block(sect, m_anim.m_numFrames, 0, &first->quat.x, stride, 0, &first->pos.x, stride);
    }

    void readTimePoints() {
        const int sect = m_file.FindSect("[TimePoints]");
        if (sect < 0) {
            m_anim.m_timePoints.Alloc(0);
            return;
        }
        const int n = m_file.GetNumElems(sect);
        m_anim.m_timePoints.Alloc(n);
        // An empty section is accepted, but it has no element 0 whose address could be taken.
        if (n > 0) {
            // Each line's two integers land in param and then time, so the order of the fields in
            // TimePoint is part of the file format.
            m_file.GetDataBlock(sect, kTimePointColumns, n, &m_anim.m_timePoints[0].param,
                                static_cast<int>(sizeof(SkelAnimation::TimePoint)));
        }
        // NextTimePoint returns the first later entry it meets, which is the nearest one only in a
        // sorted list. The stable sort keeps points of equal time in file order, so the one listed
        // first is the one returned.
        std::stable_sort(m_anim.m_timePoints.begin(), m_anim.m_timePoints.end(),
                         [](const SkelAnimation::TimePoint& a, const SkelAnimation::TimePoint& b) {
                             return a.time < b.time;
                         });
    }

    SkelAnimation& m_anim;
    const char* m_name;
    SectFile m_file;
    SectValueReader m_reader;
    // One buffer serves every line, so a fetched text has to be parsed before the next is fetched.
    char m_text[kValueBuffer] = {};
};

CppClass* SkelAnimation::GetCppClass() const {
    return &g_animationClass;
}

WrapClass* SkelAnimation::GetWrapClass() const {
    return &g_animationWrap;
}

// Clearing first lets a repeated load start from nothing. Clearing in the handler drops arrays
// that were already filled when a later section failed, so a failed animation has no frames, no
// bones and length 0.
int SkelAnimation::Load() {
    try {
        clear();
        read();
    } catch (...) {
        clear();
        return 0;
    }
    return 1;
}

// The frame count has to be reset together with the arrays, since GetLength and FindKeys index
// m_times by it.
void SkelAnimation::clear() {
    m_times.Alloc(0);
    m_boneNames.Alloc(0);
    m_keys.Alloc(0);
    m_anchor.Alloc(0);
    m_timePoints.Alloc(0);
    m_numFrames = 0;
    m_timeIn = m_timeOut = 0;
    m_fps = kDefaultFps;
    m_name[0] = '\0';
}

void SkelAnimation::read() {
    AniReader(*this, Name()).read();
}

SkelAnimation::KeySpan SkelAnimation::FindKeys(int t) const {
    const int last = m_numFrames - 1;
    if (last < 0) {
        return {0, 0, 0.0f};
    }
    const int t0 = m_times[0];
    const int tl = m_times[last];
    if (t <= t0) {
        return {0, 0, 0.0f};
    }
    if (t >= tl) {
        return {last, last, 0.0f};
    }
    // A proportional first guess (in 64 bits: the product can pass 2^31), then a walk to the right frame.
    const int64_t span = int64_t{tl} - t0;
    // Here t lies strictly between the first and last times, so there are at least two frames and
    // span is positive. Adding half the span rounds to the nearest frame. For times 0, 100, 200,
    // 900 and t = 250, the guess is (250 * 3 + 450) / 900 = 1; the second loop moves on to frame
    // 2, as 200 <= 250 < 900, and the fraction becomes 50 / 700, about 0.07.
    int64_t guess = ((int64_t{t} - t0) * last + (span >> 1)) / span;
    int k = static_cast<int>(std::clamp<int64_t>(guess, 0, last));
    while (k > 0 && m_times[k] > t) {
        --k;
    }
    while (k < last && m_times[k + 1] <= t) {
        ++k;
    }
    if (m_times[k] == t) {
        return {k, k, 0.0f};
    }
    // Since t is before the last frame's time, k is below last and frame k + 1 exists. The
    // differences are taken in 64 bits so that widely spaced times cannot overflow.
    const float done = static_cast<float>(int64_t{t} - m_times[k]);
    const float whole = static_cast<float>(int64_t{m_times[k + 1]} - m_times[k]);
    return {k, k + 1, done / whole};
}

bool SkelAnimation::SampleAnchor(int t, PosOri& out) const {
    if (!HasAnchor()) {
        return false;
    }
    // The inner max keeps the upper bound from falling below 0, because std::clamp requires
    // ordered bounds.
    const KeySpan span = FindKeys(std::clamp(t, 0, std::max(GetLength(), 0)));
    LerpPosOriNormalized(out, m_anchor[span.k0], m_anchor[span.k1], span.fraction);
    return true;
}

SkelAnimation::Event SkelAnimation::NextTimePoint(int t) const {
    const int length = GetLength();
    if (t < 0 || t > length) {
        return {-1, -1, 0};
    }
    // With points at 200 and 500, t = 200 gives the one at 500, and t = 500 falls through to the
    // end event. A host can therefore pass the returned time back in to step forward.
    for (int i = 0; i < m_timePoints.N; ++i) {
        if (m_timePoints[i].time > t) {
            return {1, m_timePoints[i].time, m_timePoints[i].param};
        }
    }
    return {0, length, 0};
}

void Sample(const SkelAnimationPtr& binding, SkelPose& pose, int t) {
    const SkelAnimation* animation = binding.GetAnimation();
    const Skeleton* skeleton = binding.GetSkeleton();
    if (!animation || !skeleton) {
        pose.clear();
        return;
    }
    if (t < 0) {
        INTERNAL_ERROR("Animation time is < 0");
    }
    if (t > animation->GetLength()) {
        INTERNAL_ERROR("Animation time is too big");
    }
    const SkelAnimation::KeySpan span = animation->FindKeys(t);
    // Only the flags are reset; bones without a pair stay invalid and keep stale records.
    pose.clear();
    const int bones = skeleton->BonesCount();
    // One span serves all pairs because every track shares the same frame times. The loop runs
    // over matched pairs, so animated bones unknown to the skeleton are not visited.
    for (int j = 0; j < binding.Count(); ++j) {
        const int s = binding.SkelBone(j);
        const int a = binding.AnimBone(j);
        if (s < 0 || s >= bones) {
            continue;
        }
        LerpPosOriNormalized(pose.bone[s], animation->Key(span.k0, a), animation->Key(span.k1, a), span.fraction);
        pose.valid[s] = 1;
    }
}

}  // namespace corelib
