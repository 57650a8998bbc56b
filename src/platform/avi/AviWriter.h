#pragma once
/// Writes AVI files: uncompressed 32-bit "DIB " video, bottom row first, and PCM sound, in RIFF form with
/// the OpenDML extension, so a file may pass 4 GiB.
///
/// The first RIFF ("AVI ") holds the headers, its "movi" list, a legacy "idx1" index and a standard index
/// for each stream; each later RIFF ("AVIX") holds one "movi" list and its standard indexes. Every stream
/// header carries a super index of those standard indexes. The headers are written when the file is
/// closed, so streams may be added after the first chunks. Every failure is answered as a result, never
/// thrown; after the first one the writer refuses everything but `close`, which still writes the headers
/// so that what was written plays.

#include "platform/files/DiskFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dornel::platform::avi {

enum class AviStatus {
    Ok,
    OpenFailed,   ///< the file could not be created
    WriteFailed,  ///< a write failed (a full disk, say)
    BadParam,     ///< no such stream, a format given twice, a second video stream
    Failed,       ///< an earlier failure
};

/// A video stream of width x height 32-bit frames at rate / scale frames per second.
struct VideoFormat {
    int width = 0;
    int height = 0;
    uint32_t scale = 1000;
    uint32_t rate = 30000;
};

/// A PCM sound stream.
struct AudioFormat {
    uint16_t channels = 2;
    uint32_t samplesPerSecond = 44100;
    uint16_t bitsPerSample = 16;
    uint16_t BlockBytes() const { return uint16_t(channels * bitsPerSample / 8); }
};

class AviWriter {
public:
    /// The RIFF size above which the next chunk starts a new RIFF; small values serve the tests.
    static constexpr uint64_t kRiffLimit = 1000u << 20;

    explicit AviWriter(uint64_t riffLimit = kRiffLimit) : m_riffLimit(riffLimit) {}
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    AviStatus create(const std::string& path);
    /// Stream 0 is the video stream, added first.
    AviStatus addVideo(const VideoFormat& format, int* stream);
    AviStatus addAudio(const AudioFormat& format, int* stream);
    /// One frame of width * height * 4 bytes, bottom row first, a key frame.
    AviStatus writeFrame(int stream, const void* pixels, uint32_t bytes);
    /// Whole blocks of sound.
    AviStatus writeAudio(int stream, const void* samples, uint32_t bytes);
    /// Writes the indexes and headers and closes; the result of the first failure, if any.
    AviStatus close();

    bool isOpen() const { return m_file.isOpen(); }
    bool failed() const { return m_failed; }

private:
    struct Chunk {
        uint64_t offset;  ///< of the chunk's data, in the file
        uint32_t bytes;
    };
    struct Stream {
        bool video = false;
        VideoFormat videoFormat;
        AudioFormat audioFormat;
        uint64_t length = 0;    ///< frames, or sample blocks
        uint32_t largest = 0;   ///< largest chunk
        std::vector<Chunk> riffChunks;  ///< the chunks of the current RIFF
        struct SuperEntry {
            uint64_t offset;
            uint32_t bytes;
            uint32_t duration;
        };
        std::vector<SuperEntry> superIndex;
        uint64_t durationInRiff = 0;
    };

    AviStatus fail(AviStatus status);
    bool put(const void* data, size_t n);
    bool putAt(uint64_t offset, const void* data, size_t n);
    AviStatus writeChunk(int stream, const char* id, const void* data, uint32_t bytes, uint64_t duration);
    bool startRiff(bool first);
    bool finishRiff();
    bool writeStandardIndex(int stream);
    bool writeLegacyIndex();
    bool writeHeaders();
    std::string chunkId(int stream, bool index) const;

    platform::files::DiskFile m_file;
    std::vector<Stream> m_streams;
    uint64_t m_riffLimit;
    uint64_t m_position = 0;
    uint64_t m_riffStart = 0;
    uint64_t m_moviStart = 0;  ///< the offset of the current "movi" list's type word
    bool m_firstRiff = true;
    bool m_failed = false;
    AviStatus m_firstFailure = AviStatus::Ok;
    uint64_t m_firstRiffFrames = 0;
    struct LegacyEntry {
        int stream;
        uint64_t offset;
        uint32_t bytes;
    };
    std::vector<LegacyEntry> m_legacy;
};

}  // namespace dornel::platform::avi
