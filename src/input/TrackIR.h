#pragma once
/// The head tracker: the tracker's client library, found at run time and bound by name, and the connection
/// that answers the head's rotation and position once per new tracker frame. The library's folder comes from
/// the environment variable DORNEL_TRACKER_PATH; the library in it is NPClient64.so.

#include <cstdint>

namespace rts {

/// The answer of every tracker call: 0 success; 4 also when the function is not bound.
using tagNPResult = int;
inline constexpr tagNPResult kNPResultOk = 0;
inline constexpr tagNPResult kNPResultUnbound = 4;

/// One tracker frame, as the library fills it (68 bytes).
struct tagTrackIRData {
    uint16_t wNPStatus = 0;
    uint16_t wPFrameSignature = 0;
    uint32_t dwNPIOData = 0;
    float fNPRoll = 0, fNPPitch = 0, fNPYaw = 0;
    float fNPX = 0, fNPY = 0, fNPZ = 0;
    float reserved[9] = {};
};
static_assert(sizeof(tagTrackIRData) == 68);

/// The folder that holds the library, or null when the variable is unset, empty, or 260 characters or more.
const char* GetNPClientLocation();
/// Opens the library in `folder` and binds its functions (a missing one stays unbound); 4 when the library
/// cannot be opened, else 0. A library once opened stays open.
tagNPResult NPClient_Init(const char* folder);
/// True when all ten functions of the library are bound.
bool NPClient_AllBound();

tagNPResult NP_RegisterWindowHandle(void* window);
tagNPResult NP_UnregisterWindowHandle();
tagNPResult NP_RegisterProgramProfileID(uint16_t id);
tagNPResult NP_QueryVersion(uint16_t* version);
tagNPResult NP_RequestData(uint16_t dataMask);
tagNPResult NP_GetData(tagTrackIRData* data);
tagNPResult NP_StartCursor();
tagNPResult NP_StopCursor();
tagNPResult NP_StartDataTransmission();
tagNPResult NP_StopDataTransmission();

/// Connects once: true when connected (also when already). A failure undoes the steps that succeeded.
bool TrackIR_create(int programId);
/// Yaw, pitch, roll in degrees and x, y, z on -1 .. 1 into `out`; false when not connected, the array holds
/// fewer than six values, or there is no new frame.
bool TrackIR_get(float* out, int count);
void TrackIR_destroy();

}  // namespace rts
