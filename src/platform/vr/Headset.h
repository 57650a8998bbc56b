#pragma once
/// The headset layer: stereo output through a headset runtime, a shared library with the C interface
/// below, looked for as "dornel_headset.so" in the folder of the engine's own library (a test may name
/// another folder). It is loaded once and stays loaded. Without the file there is no headset.
///
/// The runtime's functions (all C, all required):
///   int  dornel_headset_init(const char* systemVersion)      0, or an error (105: interface not found)
///   void dornel_headset_shutdown(void)
///   int  dornel_headset_has_interface(const char* version)   1 when offered
///   void dornel_headset_recommended_size(uint32_t* width, uint32_t* height)
///   void dornel_headset_eye_to_head(int eye, float matrix[12])          3 x 4, rows
///   void dornel_headset_projection(int eye, float near, float far, float matrix[16])   4 x 4, rows
///   void dornel_headset_fade(float seconds, float r, float g, float b, float a, int background)
///   void dornel_headset_seated(void)                          seated tracking space
///   void dornel_headset_reset_seated_zero(void)
///   int  dornel_headset_submit(int eye, const uint8_t* rgba, uint32_t width, uint32_t height)
///   void dornel_headset_post_present(void)
///   int  dornel_headset_wait_poses(HeadsetPose* poses, int count)
/// Eye 0 is the left, 1 the right.

#include <cstdint>
#include <string>

namespace dornel::platform::vr {

/// One tracked device's pose: its device-to-absolute matrix (3 x 4, rows), and whether it is valid.
struct HeadsetPose {
    float matrix[3][4];
    float velocity[3];
    float angularVelocity[3];
    int32_t trackingResult;
    uint8_t valid;
    uint8_t connected;
};

class Headset {
public:
    static constexpr int kInterfaceNotFound = 105;

    /// The runtime, loaded on first use; null when there is none.
    static Headset* Load();
    /// The folder looked in instead of the engine library's own (empty: the engine's).
    static void setSearchFolder(const std::string& folder);

    int init(const char* systemVersion);
    void shutdown();
    bool hasInterface(const char* version);
    void recommendedSize(uint32_t& width, uint32_t& height);
    void eyeToHead(int eye, float matrix[12]);
    void projection(int eye, float nearZ, float farZ, float matrix[16]);
    void fade(float seconds, const float rgba[4], bool background);
    void seated();
    void resetSeatedZero();
    int submit(int eye, const uint8_t* rgba, uint32_t width, uint32_t height);
    void postPresent();
    int waitPoses(HeadsetPose* poses, int count);

private:
    Headset() = default;
    bool bind(void* library);

    struct Calls;
    Calls* m_calls = nullptr;
};

}  // namespace dornel::platform::vr
