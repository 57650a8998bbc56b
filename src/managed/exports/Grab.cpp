// Screenshots and video capture for the host (dornel.core.WGrab). The wrapper has checked the sound array
// against its count.

#include "image/Capture.h"
#include "managed/exports/Bridge.h"

/// The screenshot names are 8-bit text of the system code page (virtual paths).
DORNEL_EXPORT(bool) WGrab_ScreenShotBegin(int w, int h, bool oneSubFrame) {
    // The lambda has to return the result, since the bool travels back to the host through
    // guarded.
    return dornel::bridge::guarded([&] { return corelib::ScreenShotBegin(w, h, oneSubFrame); });
}

// No handle crosses here or in the other screenshot calls, so the capture code itself holds what
// links a begin to its end.
DORNEL_EXPORT(void) WGrab_ScreenShotSubFrameBegin() {
    dornel::bridge::guarded([] { corelib::ScreenShotSubFrameBegin(); });
}

DORNEL_EXPORT(void) WGrab_ScreenShotSubFrameEnd() {
    dornel::bridge::guarded([] { corelib::ScreenShotSubFrameEnd(); });
}

DORNEL_EXPORT(void) WGrab_ScreenShotEnd(const uint8_t* fileName) {
    // The host's bytes are unsigned, so only the pointer type changes here; no character is
    // converted.
    dornel::bridge::guarded([&] { corelib::ScreenShotEnd(reinterpret_cast<const char*>(fileName)); });
}

DORNEL_EXPORT(void) WGrab_ScreenShotOne(const uint8_t* fileName) {
    dornel::bridge::guarded([&] { corelib::ScreenShotOne(reinterpret_cast<const char*>(fileName)); });
}

DORNEL_EXPORT(void) WGrab_AviSetSoundRecorder(void* recorder) {
    // The recorder is an opaque pointer at this point: it is handed on unchanged, and this
    // function neither looks inside it nor frees it.
    dornel::bridge::guarded([&] { corelib::AviSetSoundRecorder(recorder); });
}

/// fileName: a disk path.
DORNEL_EXPORT(bool) WGrab_AviBegin(void* debugWindow, void* parent, int w, int h, bool oneSubFrame, int fps1000,
                                   const char16_t* fileName, bool bSound) {
    return dornel::bridge::guarded([&] {
        // Unlike the screenshot names, the path stays UTF-16 all the way into the recorder, and
        // fps1000 is passed on without scaling.
        return corelib::AviRecordBegin(debugWindow, parent, w, h, oneSubFrame, fps1000, fileName, bSound);
    });
}

DORNEL_EXPORT(void) WGrab_AviFrameBegin() {
    dornel::bridge::guarded([] { corelib::AviRecordFrameBegin(); });
}

DORNEL_EXPORT(void) WGrab_AviSubFrameBegin() {
    dornel::bridge::guarded([] { corelib::AviRecordSubFrameBegin(); });
}

DORNEL_EXPORT(void) WGrab_AviSubFrameEnd() {
    dornel::bridge::guarded([] { corelib::AviRecordSubFrameEnd(); });
}

DORNEL_EXPORT(void) WGrab_AviFrameEnd() {
    dornel::bridge::guarded([] { corelib::AviRecordFrameEnd(); });
}

/// count: bytes of sound in the array.
DORNEL_EXPORT(void) WGrab_AviRecordAudio(int16_t* buffer, int count) {
    // The count goes on in bytes although the pointer is to 16-bit samples: 1024 samples must
    // arrive as 2048. Passing the number of samples would hand over only half of the sound.
    dornel::bridge::guarded([&] { corelib::AviRecordAudio(buffer, count); });
}

DORNEL_EXPORT(void) WGrab_AviEnd() {
    dornel::bridge::guarded([] { corelib::AviRecordEnd(); });
}

DORNEL_EXPORT(void) WGrab_ResourceFree() {
    dornel::bridge::guarded([] { corelib::AviResourceFree(); });
}
