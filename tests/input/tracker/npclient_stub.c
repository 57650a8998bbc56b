/* A head tracker client library for the tests: it answers what the test sets through Stub_* and notes the
   order of the calls it gets. */

#include <stdint.h>
#include <string.h>

/* The NP_ functions write a short name into one shared call log and return 0, or 1 when that name
   is the one given to Stub_Reset. A test resets first, since that clears the log and zeroes the
   frame, then sets the frame and reads the log back. */
#define EXPORT __attribute__((visibility("default")))

typedef struct {
    uint16_t status;
    uint16_t frame;
    uint32_t io;
    float roll, pitch, yaw, x, y, z;
    float rest[9];
} Frame;

static char calls[1024];
static char failing[64];
static Frame frame;

/* A name that no longer fits with its space and terminator is left out of the log, but the return
   value is still worked out. */
static int called(const char* name) {
    if (strlen(calls) + strlen(name) + 2 < sizeof calls) {
        strcat(calls, name);
        strcat(calls, " ");
    }
    return strcmp(name, failing) == 0 ? 1 : 0;
}

EXPORT const char* Stub_Calls(void) { return calls; }
EXPORT void Stub_Reset(const char* fail) {
    calls[0] = 0;
    /* Null becomes the empty string, which matches no logged name, so no call fails. The last byte
       is never written and stays zero, which ends a cut name. */
    strncpy(failing, fail ? fail : "", sizeof failing - 1);
    memset(&frame, 0, sizeof frame);
}
EXPORT void Stub_SetFrame(uint16_t signature, float yaw, float pitch, float roll, float x, float y, float z) {
    frame.frame = signature;
    frame.yaw = yaw;
    frame.pitch = pitch;
    frame.roll = roll;
    frame.x = x;
    frame.y = y;
    frame.z = z;
}

EXPORT int NP_RegisterWindowHandle(void* window) { (void)window; return called("RegisterWindow"); }
EXPORT int NP_UnregisterWindowHandle(void) { return called("UnregisterWindow"); }
EXPORT int NP_RegisterProgramProfileID(uint16_t id) { (void)id; return called("RegisterProfile"); }
EXPORT int NP_QueryVersion(uint16_t* version) { *version = 0x0400; return called("QueryVersion"); }
EXPORT int NP_RequestData(uint16_t mask) { return called(mask == 119 ? "RequestData119" : "RequestData"); }
#ifndef STUB_WITHOUT_GETDATA
/* The frame is copied out even when this call is set to fail. */
EXPORT int NP_GetData(Frame* out) {
    *out = frame;
    return called("GetData");
}
#endif
EXPORT int NP_StartCursor(void) { return called("StartCursor"); }
EXPORT int NP_StopCursor(void) { return called("StopCursor"); }
EXPORT int NP_StartDataTransmission(void) { return called("StartTransmission"); }
EXPORT int NP_StopDataTransmission(void) { return called("StopTransmission"); }
