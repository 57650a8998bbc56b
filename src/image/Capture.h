#pragma once
/// Screenshots (24-bit BMP files) and AVI video with sound, of the frames the renderer draws.
///
/// A capture is one plain frame (the back buffer as it is) or the sum of several rendered sub-frames,
/// which the post-processing composes into the capture surface. Pixels come from the renderer's read-back
/// (CaptureHost.h). A screenshot's name is a virtual path; the video's name is a disk path. Video is
/// uncompressed, 32 bits a pixel, at fps1000 / 1000 frames per second; sound is PCM from the host's sound
/// recorder, or given with `AviRecordAudio`. No function raises but the BMP file's own errors; the video
/// functions answer false or a result code, and the first failed write is logged once and closes the file,
/// so what was written plays. Render thread only.

#include "image/AviResult.h"

#include <cstdint>

namespace corelib {

/// The PCM format the sound recorder reports.
struct WaveFormat {
    uint16_t formatTag;
    uint16_t channels;
    uint32_t samplesPerSecond;
    uint32_t bytesPerSecond;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
    uint16_t extraBytes;
};

/// The host's sound recorder: a table of three functions.
struct SoundRecorder {
    bool (*getFormat)(WaveFormat* out);
    bool (*fill)(void* buffer, unsigned bytes);
    void (*stop)();
};

bool ScreenShotBegin(int w, int h, bool oneSubFrame);
void ScreenShotSubFrameBegin();
void ScreenShotSubFrameEnd();
void ScreenShotEnd(const char* fileName);
void ScreenShotOne(const char* fileName);

void AviSetSoundRecorder(void* recorder);
bool AviRecordBegin(void* debugWindow, void* parent, int w, int h, bool oneSubFrame, int fps1000,
                    const char16_t* fileName, bool bSound);
void AviRecordFrameBegin();
void AviRecordSubFrameBegin();
void AviRecordSubFrameEnd();
void AviRecordFrameEnd();
void AviRecordAudio(void* buffer, int count);
void AviRecordEnd();
void AviResourceFree();

/// The video helpers, answering result codes.
int32_t AviWriteVideoFrame();
int32_t AviWriteAudio(const void* buffer, unsigned bytes);
int32_t AviClose();

}  // namespace corelib
