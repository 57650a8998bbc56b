/*
 * Loads the tracker's client library, calls it through function pointers and converts its frames
 * to degrees and unit ranges. TrackIR_create finds the folder, binds the functions and then
 * performs the connection steps, with a Rollback object that undoes them on an early return.
 * TrackIR_get then polls for a frame with a signature it has not handed out last, and
 * TrackIR_destroy closes the connection but leaves the library loaded. The bindings, the connected
 * flag and the last signature are shared by all of these.
 */
#include "input/TrackIR.h"

#include "input/InputState.h"
#include "platform/files/SharedLibrary.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace rts {
namespace {

namespace pf = dornel::platform::files;

// Holds the longest accepted folder, 259 characters, and its terminating zero.
constexpr std::size_t kLocationSize = 261;
constexpr std::size_t kLongestFolder = 259;
constexpr uint16_t kRotationAndPosition = 119;
constexpr int kValues = 6;
// The raw value that stands for a half turn or for a position of 1: a yaw of 8191.5 gives 90
// degrees, an x of -16383 gives -1.
constexpr double kFullScale = 16383.0;
constexpr double kHalfTurn = 180.0;
const char kLibraryName[] = "NPClient64.so";
const char kFolderVariable[] = "DORNEL_TRACKER_PATH";

using WindowCall = tagNPResult (*)(void*);
using PlainCall = tagNPResult (*)();
using IdCall = tagNPResult (*)(uint16_t);
using VersionCall = tagNPResult (*)(uint16_t*);
using DataCall = tagNPResult (*)(tagTrackIRData*);

// The library's entry points, null where a name was not found. A new NPClient_Init that opens its
// library overwrites all ten.
struct Bound {
    WindowCall registerWindow = nullptr;
    PlainCall unregisterWindow = nullptr;
    IdCall registerProfile = nullptr;
    VersionCall queryVersion = nullptr;
    IdCall requestData = nullptr;
    DataCall getData = nullptr;
    PlainCall startCursor = nullptr;
    PlainCall stopCursor = nullptr;
    PlainCall startTransmission = nullptr;
    PlainCall stopTransmission = nullptr;
};

Bound bound;
char location[kLocationSize];
int bConnected = 0;
// Signature of the last frame handed out. It outlives a disconnection, so a reconnected tracker is
// still compared with it.
unsigned NPFrameSignature = 0;

/// Libraries opened so far; they stay open until the process ends.
std::vector<std::unique_ptr<pf::SharedLibrary>>& libraries() {
    // The pointers in `bound` lead into these libraries, so closing one while it is bound would
    // leave them dangling.
    static std::vector<std::unique_ptr<pf::SharedLibrary>> opened;
    return opened;
}

template <class Function>
void bind(const pf::SharedLibrary& library, const char* name, Function& out) {
    // The cast cannot check the signature: the type of `out` must match the function exported
    // under `name`.
    out = reinterpret_cast<Function>(library.symbol(name));
}

/// Runs the bound function, or answers 4 when it is not bound.
template <class Function, class... Args>
tagNPResult callThrough(Function function, Args... args) {
    return function ? function(args...) : kNPResultUnbound;
}

/// Undoes the connection steps that succeeded, latest first.
struct Rollback {
    bool windowRegistered = false;
    bool cursorStopped = false;
    bool transmitting = false;
    bool keep = false;
    // Runs on each early return of TrackIR_create after the object is made; `keep` disarms it once
    // the connection stands.
    ~Rollback() {
        if (keep) {
            return;
        }
        if (transmitting) {
            NP_StopDataTransmission();
        }
        if (cursorStopped) {
            NP_StartCursor();
        }
        if (windowRegistered) {
            NP_UnregisterWindowHandle();
        }
    }
};

}  // namespace

// Returns a static buffer that the next successful call overwrites; the caller must not free it.
const char* GetNPClientLocation() {
    const char* folder = std::getenv(kFolderVariable);
    // The length test has to come before the unbounded strcpy below.
    if (!folder || folder[0] == 0 || std::strlen(folder) > kLongestFolder) {
        return nullptr;
    }
    std::strcpy(location, folder);
    return location;
}

tagNPResult NPClient_Init(const char* folder) {
    if (!folder) {
        return kNPResultUnbound;
    }
    std::string path = folder;
    // With or without a trailing slash, "/opt/tracker" leads to "/opt/tracker/NPClient64.so".
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    path += kLibraryName;
    auto library = std::make_unique<pf::SharedLibrary>();
    // A failed open returns before any binding is touched, so earlier bindings stay in use.
    if (!library->open(path)) {
        return kNPResultUnbound;
    }
    bind(*library, "NP_RegisterWindowHandle", bound.registerWindow);
    bind(*library, "NP_UnregisterWindowHandle", bound.unregisterWindow);
    bind(*library, "NP_RegisterProgramProfileID", bound.registerProfile);
    bind(*library, "NP_QueryVersion", bound.queryVersion);
    bind(*library, "NP_RequestData", bound.requestData);
    bind(*library, "NP_GetData", bound.getData);
    bind(*library, "NP_StartCursor", bound.startCursor);
    bind(*library, "NP_StopCursor", bound.stopCursor);
    bind(*library, "NP_StartDataTransmission", bound.startTransmission);
    bind(*library, "NP_StopDataTransmission", bound.stopTransmission);
    libraries().push_back(std::move(library));
    return kNPResultOk;
}

bool NPClient_AllBound() {
    return bound.registerWindow && bound.unregisterWindow && bound.registerProfile && bound.queryVersion &&
           bound.requestData && bound.getData && bound.startCursor && bound.stopCursor && bound.startTransmission &&
           bound.stopTransmission;
}

tagNPResult NP_RegisterWindowHandle(void* window) { return callThrough(bound.registerWindow, window); }
tagNPResult NP_UnregisterWindowHandle() { return callThrough(bound.unregisterWindow); }
tagNPResult NP_RegisterProgramProfileID(uint16_t id) { return callThrough(bound.registerProfile, id); }
tagNPResult NP_QueryVersion(uint16_t* version) { return callThrough(bound.queryVersion, version); }
tagNPResult NP_RequestData(uint16_t dataMask) { return callThrough(bound.requestData, dataMask); }
tagNPResult NP_GetData(tagTrackIRData* data) { return callThrough(bound.getData, data); }
tagNPResult NP_StartCursor() { return callThrough(bound.startCursor); }
tagNPResult NP_StopCursor() { return callThrough(bound.stopCursor); }
tagNPResult NP_StartDataTransmission() { return callThrough(bound.startTransmission); }
tagNPResult NP_StopDataTransmission() { return callThrough(bound.stopTransmission); }

bool TrackIR_create(int programId) {
    if (bConnected) {
        return true;
    }
    const char* folder = GetNPClientLocation();
    // Nothing has been registered yet at this point, so a failure here needs no rollback.
    if (!folder || NPClient_Init(folder) != kNPResultOk || !NPClient_AllBound()) {
        return false;
    }
    Rollback rollback;
    if (NP_RegisterWindowHandle(hWnd) != kNPResultOk) {
        return false;
    }
    // Each flag is set right after its step succeeds, so the rollback undoes exactly the steps
    // that took effect.
    rollback.windowRegistered = true;
    uint16_t version = 0;
    if (NP_QueryVersion(&version) != kNPResultOk) {
        return false;
    }
    // The answer is not checked: a refusal here does not end the connection, unlike the steps
    // around it.
    NP_RequestData(kRotationAndPosition);
    if (NP_StopCursor() != kNPResultOk) {
        return false;
    }
    rollback.cursorStopped = true;
    if (NP_StartDataTransmission() != kNPResultOk) {
        return false;
    }
    rollback.transmitting = true;
    // Id 0 skips the profile registration, and its result does not decide the connection either.
    // The id is cut to 16 bits.
    if (programId != 0) {
        NP_RegisterProgramProfileID(static_cast<uint16_t>(programId));
    }
    rollback.keep = true;
    bConnected = 1;
    return true;
}

// When it answers false, `out` is left untouched, so the caller keeps its previous values.
bool TrackIR_get(float* out, int count) {
    if (!bConnected || !out || count < kValues) {
        return false;
    }
    tagTrackIRData data;
    if (NP_GetData(&data) != kNPResultOk || data.wPFrameSignature == NPFrameSignature) {
        return false;
    }
    // The output order is yaw, pitch, roll, while the frame stores roll, pitch, yaw.
    out[0] = static_cast<float>(data.fNPYaw / kFullScale * kHalfTurn);
    out[1] = static_cast<float>(data.fNPPitch / kFullScale * kHalfTurn);
    out[2] = static_cast<float>(data.fNPRoll / kFullScale * kHalfTurn);
    out[3] = data.fNPX / static_cast<float>(kFullScale);
    out[4] = data.fNPY / static_cast<float>(kFullScale);
    out[5] = data.fNPZ / static_cast<float>(kFullScale);
    // Remembered only after the values are written, so that the same frame is refused at the next
    // call.
    NPFrameSignature = data.wPFrameSignature;
    return true;
}

void TrackIR_destroy() {
    if (!bConnected) {
        return;
    }
    // Takes the steps of TrackIR_create back in reverse order. The function bindings remain.
    NP_StopDataTransmission();
    NP_StartCursor();
    NP_UnregisterWindowHandle();
    bConnected = 0;
}

}  // namespace rts
