/*
 * Captures rendered frames as 24-bit BMP screenshots and as AVI recordings with optional sound. A
 * capture sizes its buffers, lets the HDR capture draw to a host surface where one is needed, then
 * reads the frame back and writes it out. Both kinds share one CaptureState but have separate
 * buffers, so a screenshot leaves the last video frame alone. A recording runs AviRecordBegin,
 * then AviRecordFrameBegin and AviRecordFrameEnd around each frame, then AviRecordEnd; the frame
 * calls do nothing while no recording exists.
 */
#include "image/Capture.h"

#include "core/Error.h"
#include "core/Utf16.h"
#include "file/File.h"
#include "image/CaptureHost.h"
#include "image/ImageFileBase.h"
#include "platform/avi/AviWriter.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace corelib {

namespace {

namespace avi = dornel::platform::avi;

constexpr int kBmpHeaderBytes = 54;
constexpr uint32_t kPixelsPerMetre = 2834;
constexpr uint64_t kLargestCapture = 0x7FFFFFFF;
constexpr uint32_t kScratchStep = 65536;
// Frame rates arrive as frames per 1000 seconds and are stored as rate over scale: 29970 / 1000 is
// 29.97 frames a second.
constexpr int kFramesScale = 1000;

/// The pixels of one capture: the last good frame and the row buffer of sub-frame captures.
struct CaptureBuffers {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;    ///< width * height * 4, blue first
    std::vector<uint8_t> incoming;  ///< the read-back in progress
    std::vector<uint8_t> row;       ///< one row; present only for sub-frame captures
};

// video and audio are stream numbers, -1 until the stream exists. Once failed is set, later writes
// are refused, but the object stays until AviClose; warned limits the message to one a recording.
struct Recording {
    avi::AviWriter writer;
    int video = -1;
    int audio = -1;
    avi::AudioFormat audioFormat;
    bool hasAudio = false;
    bool failed = false;
    bool warned = false;
};

// Holds plain pointers to the host and the sound recorder, so whoever sets them must keep them
// alive while they are in use. recorderInUse tells that the current recording takes its sound from
// recorder.
struct CaptureState {
    CaptureHost* host = nullptr;
    CaptureBuffers shot;
    CaptureBuffers video;
    std::unique_ptr<Recording> recording;
    void* debugWindow = nullptr;
    const SoundRecorder* recorder = nullptr;
    bool recorderInUse = false;
    std::vector<uint8_t> audioBuffer;
    uint32_t audioBlock = 0;
    double audioFraction = 0;
    double audioAccumulator = 0;
    int audioWhole = 0;
};

CaptureState& State() {
    static CaptureState state;
    return state;
}

bool Created() {
    CaptureHost* host = State().host;
    return host && host->IsCreated();
}

// A size over the limit leaves the buffer as it was; a failed allocation empties it, so the size
// tests in PrepareCapture and ReadFrame try again next time.
bool Resize(std::vector<uint8_t>& buffer, uint64_t bytes) {
    if (bytes > kLargestCapture) {
        return false;
    }
    try {
        buffer.assign(size_t(bytes), 0);  // black until a frame arrives
    } catch (const std::bad_alloc&) {
        buffer.clear();
        return false;
    }
    return true;
}

void PointHdrAtSurface(void* surface) {
    HdrCapture* hdr = State().host->Hdr();
    if (hdr && surface) {
        hdr->target = surface;
        hdr->restart = 1;
        hdr->capture = 1;
        hdr->subFrames = 0;
    }
}

void StopHdrCapture() {
    // Unlike PointHdrAtSurface this copes with a missing host, since AviRecordFrameEnd calls it
    // before testing Created().
    HdrCapture* hdr = State().host ? State().host->Hdr() : nullptr;
    if (hdr && hdr->target) {
        hdr->capture = 0;
    }
}

// Sizes the buffers and, for a shot of several sub-frames, points the HDR capture at the host's
// surface. keepTarget is set for recordings, where AviRecordFrameBegin does the pointing at each
// frame. An unchanged size keeps the old pixels.
bool PrepareCapture(CaptureBuffers& b, int w, int h, bool oneSubFrame, bool keepTarget) {
    if (!Created() || w < 1 || h < 1) {
        return false;
    }
    uint64_t bytes = uint64_t(w) * uint64_t(h) * 4;
    if (b.width != w || b.height != h || b.pixels.size() != bytes) {
        b.row.clear();
        b.incoming.clear();
        if (!Resize(b.pixels, bytes)) {
            return false;
        }
        b.width = w;
        b.height = h;
    }
    if (oneSubFrame && !keepTarget) {
        return true;
    }
    if (b.row.size() != size_t(w) * 4 && !Resize(b.row, uint64_t(w) * 4)) {
        // Emptying pixels makes the size test above fail next time, so a half-prepared capture is
        // built anew.
        b.pixels.clear();
        return false;
    }
    void* surface = State().host->CaptureSurface(w, h);
    if (!keepTarget) {
        PointHdrAtSurface(surface);
    }
    return true;
}

/// Reads the frame into incoming; on success it becomes the capture's pixels, else they stay as they were.
bool ReadFrame(CaptureBuffers& b) {
    size_t bytes = size_t(b.width) * b.height * 4;
    if (b.incoming.size() != bytes && !Resize(b.incoming, bytes)) {
        return false;
    }
    if (!State().host->ReadBack(b.width, b.height, b.incoming.data())) {
        return false;
    }
    // Reading into a second buffer is what protects the last good frame from a failed read-back;
    // the swap then hands the old one over for the next frame without copying.
    std::swap(b.pixels, b.incoming);
    return true;
}

void FlipCaptureRows(CaptureBuffers& b) {
    size_t row = size_t(b.width) * 4;
    std::vector<uint8_t> spare;
    uint8_t* through = b.row.size() >= row ? b.row.data() : (spare.resize(row), spare.data());
    for (int i = 0; i < b.height / 2; ++i) {
        uint8_t* top = b.pixels.data() + size_t(i) * row;
        uint8_t* bottom = b.pixels.data() + size_t(b.height - 1 - i) * row;
        std::memcpy(through, top, row);
        std::memcpy(top, bottom, row);
        std::memcpy(bottom, through, row);
    }
}

void Put16(uint8_t* p, unsigned v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}

void WriteCaptureBMP(const char* fileName, const CaptureBuffers& b) {
    uint32_t padded = (uint32_t(b.width) * 3 + 3) & ~3u;
    uint8_t header[kBmpHeaderBytes] = {'B', 'M'};
    Put32(header + 2, padded * uint32_t(b.height) + kBmpHeaderBytes);
    Put32(header + 10, kBmpHeaderBytes);
    Put32(header + 14, 40);
    Put32(header + 18, uint32_t(b.width));
    Put32(header + 22, uint32_t(b.height));
    Put16(header + 26, 1);
    Put16(header + 28, 24);
    Put32(header + 38, kPixelsPerMetre);
    Put32(header + 42, kPixelsPerMetre);
    File file;
    file.Create(fileName);
    file.Write(header, kBmpHeaderBytes);
    // picBuffBig is a shared scratch buffer, so the lock is held until the last row is written.
    std::lock_guard<std::recursive_mutex> hold(ImageLock());
    // Rounding up to whole steps leaves room for at least one row, so the loop below advances. At
    // 1920 pixels a row is 5760 bytes, the scratch 65536, and 11 rows go out at a time if the
    // buffer was no larger.
    uint64_t scratch = (uint64_t(padded) + kScratchStep - 1) / kScratchStep * kScratchStep;
    if (uint64_t(picBuffBig.size()) < scratch) {
        picBuffBig.Alloc(int(scratch));
    }
    int rowsPerChunk = int(uint64_t(picBuffBig.size()) / padded);
    for (int written = 0; written < b.height;) {
        int n = std::min(rowsPerChunk, b.height - written);
        for (int i = 0; i < n; ++i) {
            // The captured rows run top first and the file wants the bottom one first. Alpha is
            // dropped by copying 3 of 4 bytes.
            const uint8_t* source = b.pixels.data() + size_t(b.height - 1 - written - i) * b.width * 4;
            uint8_t* target = picBuffBig.data + size_t(i) * padded;
            for (int x = 0; x < b.width; ++x) {
                std::memcpy(target + 3 * x, source + 4 * x, 3);
            }
            std::memset(target + size_t(b.width) * 3, 0, padded - size_t(b.width) * 3);
        }
        file.Write(picBuffBig.data, unsigned(uint64_t(n) * padded));
        written += n;
    }
    file.Close();
}

int32_t ResultOf(avi::AviStatus status) {
    switch (status) {
        case avi::AviStatus::Ok: return AVI_SUCCESS;
        case avi::AviStatus::OpenFailed: return AVIERR_FILEOPEN;
        case avi::AviStatus::WriteFailed: return AVIERR_FILEWRITE;
        case avi::AviStatus::BadParam: return AVIERR_BADPARAM;
        case avi::AviStatus::Failed: return AVIERR_ERROR;
    }
    return AVIERR_INTERNAL;
}

/// A failed write: warned once with its text; the file is closed so that what was written plays.
int32_t RecordFailure(int32_t code) {
    // Needs a live recording. The writer is closed but the recording stays, so later writes answer
    // AVIERR_ERROR until AviClose removes it.
    Recording& r = *State().recording;
    r.failed = true;
    if (!r.warned) {
        r.warned = true;
        char text[256];
        AviResultText(code, text);
        WARNING("%s", text);
        r.writer.close();
    }
    return code;
}

void DropRecorder() {
    CaptureState& s = State();
    if (s.recorder && s.recorder->stop) {
        s.recorder->stop();
    }
    s.recorder = nullptr;
    s.recorderInUse = false;
}

/// Sets up the recorder's sound for a recording at fps1000; false when there is none to use.
bool PrepareRecorderSound(int fps1000, avi::AudioFormat* format) {
    CaptureState& s = State();
    WaveFormat wave{};
    // A recorder that gives no format is forgotten without a stop; one whose format has a zero
    // rate, channel count or sample size is stopped too.
    if (!s.recorder->getFormat || !s.recorder->getFormat(&wave)) {
        s.recorder = nullptr;
        return false;
    }
    if (wave.channels == 0 || wave.bitsPerSample == 0 || wave.samplesPerSecond == 0) {
        DropRecorder();
        return false;
    }
    // Sample blocks per frame: 44100 Hz at fps1000 = 29970 gives 1471.47, kept as 1471 whole and
    // 0.47 over. The buffer holds one block more, for the frames where RecordFrameSound adds one.
    double f = wave.samplesPerSecond * 1000.0 / fps1000;
    s.audioBlock = wave.blockAlign ? wave.blockAlign : uint32_t(wave.channels * wave.bitsPerSample / 8);
    s.audioWhole = int(f);
    s.audioFraction = f - s.audioWhole;
    s.audioAccumulator = 0;
    if (!Resize(s.audioBuffer, (uint64_t(s.audioWhole) + 1) * s.audioBlock)) {
        DropRecorder();
        return false;
    }
    *format = {wave.channels, wave.samplesPerSecond, wave.bitsPerSample};
    return true;
}

/// Makes the video stream: uncompressed frames at fps1000 / 1000 a second. There is no choice of
/// compressor to make, so this succeeds with the default options whenever the stream can be made.
int32_t AviChooseCompressor(Recording& r, int w, int h, int fps1000) {
    if (r.failed) {
        return AVIERR_ERROR;
    }
    if (r.video >= 0) {
        return AVIERR_COMPRESSOR;
    }
    avi::AviStatus made = r.writer.addVideo({w, h, uint32_t(kFramesScale), uint32_t(fps1000)}, &r.video);
    if (made != avi::AviStatus::Ok) {
        r.failed = true;
    }
    return ResultOf(made);
}

void RecordFrameSound() {
    CaptureState& s = State();
    if (!s.recorderInUse || !s.recorder || !s.recorder->fill) {
        return;
    }
    // The fractions add up to keep sound and picture together: with 0.47 a frame, the sum reaches
    // 1.41 on the third frame, which gets 1472 blocks instead of 1471 and carries 0.41 on.
    int n = s.audioWhole;
    if (s.audioFraction != 0) {
        s.audioAccumulator += s.audioFraction;
        if (s.audioAccumulator >= 1.0) {
            ++n;
            s.audioAccumulator -= 1.0;
        }
    }
    unsigned bytes = unsigned(n) * s.audioBlock;
    if (bytes && s.recorder->fill(s.audioBuffer.data(), bytes)) {
        AviWriteAudio(s.audioBuffer.data(), bytes);
    }
}

}  // namespace

void SetCaptureHost(CaptureHost* host) {
    State().host = host;
}

bool ScreenShotBegin(int w, int h, bool oneSubFrame) {
    return PrepareCapture(State().shot, w, h, oneSubFrame, false);
}

void ScreenShotSubFrameBegin() {}
void ScreenShotSubFrameEnd() {}

void ScreenShotEnd(const char* fileName) {
    CaptureBuffers& b = State().shot;
    if (!Created() || b.row.empty()) {
        return;
    }
    StopHdrCapture();
    if (ReadFrame(b)) {
        WriteCaptureBMP(fileName, b);
    }
}

void ScreenShotOne(const char* fileName) {
    if (!Created()) {
        return;
    }
    int w = 0, h = 0;
    State().host->DisplaySize(&w, &h);
    CaptureBuffers& b = State().shot;
    if (PrepareCapture(b, w, h, true, false) && ReadFrame(b)) {
        WriteCaptureBMP(fileName, b);
    }
}

void AviSetSoundRecorder(void* recorder) {
    State().recorder = static_cast<const SoundRecorder*>(recorder);
}

/// A begin that fails once the sound is settled stops and drops the sound recorder, whether it was
/// used or left out for the given sound.
bool AviRecordBegin(void* debugWindow, void* parent, int w, int h, bool oneSubFrame, int fps1000,
                    const char16_t* fileName, bool bSound) {
    CaptureState& s = State();
    if (s.recording || w < 1 || h < 1 || fps1000 < 1 || !fileName) {
        return false;
    }
    if (!PrepareCapture(s.video, w, h, oneSubFrame, true)) {
        return false;
    }
    // The recording stays local until the file and the video stream exist, so a failed begin
    // leaves State() without one and another can be tried.
    auto r = std::make_unique<Recording>();
    s.recorderInUse = false;
    // Given sound has a fixed format, 2 channels of 16 bits, so AviRecordAudio must bring
    // multiples of 4 bytes. The stream itself is made by the first AviWriteAudio.
    if (bSound) {
        r->audioFormat = {2, 44100, 16};
        r->hasAudio = true;
    } else if (s.recorder && PrepareRecorderSound(fps1000, &r->audioFormat)) {
        r->hasAudio = true;
        s.recorderInUse = true;
    }
    avi::AviStatus opened = r->writer.create(Utf16ToUtf8(fileName));
    if (opened == avi::AviStatus::OpenFailed) {
        DropRecorder();
        return false;
    }
    int32_t made = opened == avi::AviStatus::Ok ? AviChooseCompressor(*r, w, h, fps1000) : ResultOf(opened);
    if (made != AVI_SUCCESS) {
        r->writer.close();
        char text[256];
        AviResultText(made, text);
        s.host->ShowError(parent, text);
        DropRecorder();
        return false;
    }
    s.recording = std::move(r);
    s.debugWindow = debugWindow;
    return true;
}

void AviRecordFrameBegin() {
    CaptureState& s = State();
    if (s.recording && Created()) {
        PointHdrAtSurface(s.host->CaptureSurface(s.video.width, s.video.height));
    }
}

void AviRecordSubFrameBegin() {}
void AviRecordSubFrameEnd() {}

void AviRecordFrameEnd() {
    CaptureState& s = State();
    if (!s.recording) {
        return;
    }
    StopHdrCapture();
    if (!Created()) {
        return;
    }
    // The flip belongs inside the test: after a failed read the old pixels are already flipped,
    // and turning them again would write the frame upside down.
    if (ReadFrame(s.video)) {
        FlipCaptureRows(s.video);
    }  // else the last frame (black at first) is written again
    if (s.debugWindow) {
        s.host->Preview(s.debugWindow, s.video.width, s.video.height, s.video.pixels.data());
    }
    AviWriteVideoFrame();
    RecordFrameSound();
}

int32_t AviWriteVideoFrame() {
    CaptureState& s = State();
    if (!s.recording) {
        return AVIERR_BADHANDLE;
    }
    if (s.recording->failed) {
        return AVIERR_ERROR;
    }
    avi::AviStatus status =
        s.recording->writer.writeFrame(s.recording->video, s.video.pixels.data(), uint32_t(s.video.pixels.size()));
    return status == avi::AviStatus::Ok ? AVI_SUCCESS : RecordFailure(ResultOf(status));
}

int32_t AviWriteAudio(const void* buffer, unsigned bytes) {
    CaptureState& s = State();
    if (!s.recording) {
        return AVIERR_BADHANDLE;
    }
    if (!buffer || bytes == 0) {
        return AVIERR_BADPARAM;
    }
    Recording& r = *s.recording;
    if (r.failed) {
        return AVIERR_ERROR;
    }
    if (!r.hasAudio || r.audioFormat.channels == 0) {
        return AVIERR_BADFORMAT;
    }
    if (bytes % r.audioFormat.BlockBytes()) {
        return AVIERR_BADPARAM;  // not whole sample blocks
    }
    // Made on first use, so a recording that gets no sound has no audio stream.
    if (r.audio < 0) {
        avi::AviStatus added = r.writer.addAudio(r.audioFormat, &r.audio);
        if (added != avi::AviStatus::Ok) {
            return RecordFailure(ResultOf(added));
        }
    }
    avi::AviStatus status = r.writer.writeAudio(r.audio, buffer, bytes);
    return status == avi::AviStatus::Ok ? AVI_SUCCESS : RecordFailure(ResultOf(status));
}

void AviRecordAudio(void* buffer, int count) {
    if (State().recording && count > 0) {
        AviWriteAudio(buffer, unsigned(count));
    }
}

int32_t AviClose() {
    CaptureState& s = State();
    if (!s.recording) {
        return AVIERR_BADHANDLE;
    }
    avi::AviStatus closed = s.recording->writer.close();
    // After a failure the warning is out and the writer already closed, so the result of this
    // close is not passed on.
    int32_t result = s.recording->failed ? AVI_SUCCESS : ResultOf(closed);
    s.recording.reset();
    return result;
}

void AviRecordEnd() {
    CaptureState& s = State();
    if (!s.recording) {
        return;
    }
    // Must come before AviClose, which drops the recording. It also records one more frame at the
    // end if the host is still up.
    AviRecordFrameEnd();
    AviClose();
    if (s.recorder) {
        DropRecorder();
    }
    s.recorderInUse = false;
    s.debugWindow = nullptr;
}

void AviResourceFree() {
    CaptureState& s = State();
    if (Created() && !s.recording) {
        // Assigning empty vectors gives the memory back, which clear would not. A recording still
        // needs these buffers, hence the test above; a pending ScreenShotEnd finds no row and
        // writes nothing.
        s.audioBuffer = {};
        s.video.row = {};
        s.shot.row = {};
    }
}

}  // namespace corelib
