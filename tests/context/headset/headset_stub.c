/* A headset runtime for the tests: its answers are set through Stub_*, and it keeps what it was given. */

#include <stdint.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

/* dornel_headset_wait_poses writes an array of these into the caller's memory, so field order and
   size must match the caller's own declaration: 48 + 12 + 12 + 4 + 2 bytes, padded to 80. */
typedef struct {
    float matrix[3][4];
    float velocity[3];
    float angularVelocity[3];
    int32_t trackingResult;
    uint8_t valid;
    uint8_t connected;
} Pose;

static int initError;
static uint32_t sizes[2][2];
static int sizeCalls;
static float eyeOffset[2];
static float projection11 = 1.0f;
static Pose pose;
static uint32_t submitted[2];  /* first pixel of each eye's last image */
static uint32_t submittedSize[2][2];
static int submits;
static char calls[512];

/* The + 2 reserves room for the space and the terminating zero, so a name that no longer fits is
   dropped whole and the buffer stays a valid string. */
static void note(const char* name) {
    if (strlen(calls) + strlen(name) + 2 < sizeof calls) {
        strcat(calls, name);
        strcat(calls, " ");
    }
}

/* Sizes, eye offsets, the projection and the last images survive a reset; a test that depends on
   them sets them itself. */
EXPORT void Stub_Reset(int error) {
    initError = error;
    sizeCalls = 0;
    submits = 0;
    calls[0] = 0;
    memset(&pose, 0, sizeof pose);
}
EXPORT void Stub_SetSizes(uint32_t w0, uint32_t h0, uint32_t w1, uint32_t h1) {
    sizes[0][0] = w0;
    sizes[0][1] = h0;
    sizes[1][0] = w1;
    sizes[1][1] = h1;
}
EXPORT void Stub_SetEyes(float left, float right, float m11) {
    eyeOffset[0] = left;
    eyeOffset[1] = right;
    projection11 = m11;
}
/* Only the matrix and the valid flag change; the velocities, trackingResult and connected stay
   zero. */
EXPORT void Stub_SetPose(const float matrix[12], int valid) {
    memcpy(pose.matrix, matrix, sizeof pose.matrix);
    pose.valid = (uint8_t)valid;
}
EXPORT int Stub_Submits(void) { return submits; }
EXPORT uint32_t Stub_Submitted(int eye) { return submitted[eye & 1]; }
EXPORT uint32_t Stub_SubmittedWidth(int eye) { return submittedSize[eye & 1][0]; }
EXPORT const char* Stub_Calls(void) { return calls; }

EXPORT int dornel_headset_init(const char* version) {
    /* Noted before the version check, so a refused start shows up in Stub_Calls too. */
    note("init");
    return strcmp(version, "IVRSystem_017") == 0 ? initError : 105;
}
EXPORT void dornel_headset_shutdown(void) { note("shutdown"); }
EXPORT int dornel_headset_has_interface(const char* version) { (void)version; return 1; }
EXPORT void dornel_headset_recommended_size(uint32_t* width, uint32_t* height) {
    /* The caller names no eye, so the parity of the call decides: the first call after a reset
       gives sizes[0], the second sizes[1], the third sizes[0] again. */
    int k = sizeCalls++ & 1;
    *width = sizes[k][0];
    *height = sizes[k][1];
}
EXPORT void dornel_headset_eye_to_head(int eye, float matrix[12]) {
    memset(matrix, 0, 12 * sizeof(float));
    /* Three rows of four: 0, 5 and 10 are the diagonal, and 3 is the x translation. */
    matrix[0] = matrix[5] = matrix[10] = 1.0f;
    matrix[3] = eyeOffset[eye & 1];
}
EXPORT void dornel_headset_projection(int eye, float nearZ, float farZ, float matrix[16]) {
    (void)eye;
    (void)nearZ;
    (void)farZ;
    memset(matrix, 0, 16 * sizeof(float));
    matrix[0] = 1.0f;
    matrix[5] = projection11;
}
EXPORT void dornel_headset_fade(float seconds, float r, float g, float b, float a, int background) {
    (void)seconds; (void)r; (void)g; (void)b; (void)a; (void)background;
    note("fade");
}
EXPORT void dornel_headset_seated(void) { note("seated"); }
EXPORT void dornel_headset_reset_seated_zero(void) { note("zero"); }
EXPORT int dornel_headset_submit(int eye, const uint8_t* rgba, uint32_t width, uint32_t height) {
    /* Copies four bytes in memory order, so the value read back through Stub_Submitted depends on
       the machine's byte order. */
    memcpy(&submitted[eye & 1], rgba, 4);
    submittedSize[eye & 1][0] = width;
    submittedSize[eye & 1][1] = height;
    ++submits;
    note(eye ? "right" : "left");
    return 0;
}
EXPORT void dornel_headset_post_present(void) { note("posted"); }
EXPORT int dornel_headset_wait_poses(Pose* poses, int count) {
    /* Clears all count entries, then fills the first, so count must be at least 1. */
    memset(poses, 0, sizeof(Pose) * (size_t)count);
    poses[0] = pose;
    note("poses");
    return 0;
}
