/*
 * Writes an AVI file of one or two streams that can grow past a single RIFF segment by adding AVIX
 * segments with OpenDML indexes. create() opens the file and leaves a fixed gap for the headers,
 * the add calls describe the streams, and the write calls append chunks and note their offsets.
 * When a segment is full, its indexes are written and its sizes patched before the next one
 * begins. close() finishes the last segment and only then fills the gap, because lengths and index
 * positions are not known earlier. The first failure is kept and stops further writing.
 */
#include "platform/avi/AviWriter.h"

#include <cstring>

namespace dornel::platform::avi {

namespace {

// The first movi list starts at this offset. With a video and an audio stream the hdrl list takes
// 8826 bytes, so RIFF header, hdrl and the JUNK header leave 3442 bytes of filler.
constexpr uint64_t kHeaderSpace = 12288;
// One entry is used per stream and segment. The room for all 256 is reserved in the header from
// the start, 4096 bytes a stream.
constexpr uint32_t kSuperEntries = 256;
constexpr uint32_t kKeyFrame = 0x10;
constexpr uint32_t kHasIndex = 0x10;
constexpr uint32_t kIndexOfIndexes = 0;
constexpr uint32_t kIndexOfChunks = 1;
// A third stream would need over 4200 more header bytes and no longer fit in kHeaderSpace.
constexpr size_t kMaxStreams = 2;
constexpr uint32_t kOdmlHeaderBytes = 248;

/// Little-endian bytes of a header under construction.
class Bytes {
public:
    Bytes& u8(unsigned v) {
        m_data.push_back(char(v));
        return *this;
    }
    Bytes& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& u64(uint64_t v) { return u32(uint32_t(v)).u32(uint32_t(v >> 32)); }
    // Reads exactly four characters, so the text must have at least that many.
    Bytes& id(const char* fourcc) {
        m_data.append(fourcc, 4);
        return *this;
    }
    Bytes& zeros(size_t n) {
        m_data.append(n, '\0');
        return *this;
    }
    Bytes& bytes(const Bytes& other) {
        m_data += other.m_data;
        return *this;
    }
    /// A chunk: id, size, these bytes, a pad byte when odd.
    static Bytes chunk(const char* fourcc, const Bytes& body) {
        Bytes out;
        // The size field leaves out the pad byte: a body of 5 bytes is stored with size 5 and
        // takes 8 + 5 + 1 = 14 bytes.
        out.id(fourcc).u32(uint32_t(body.size())).bytes(body);
        if (body.size() % 2) {
            out.u8(0);
        }
        return out;
    }
    static Bytes list(const char* type, const Bytes& body) {
        Bytes inner;
        inner.id(type).bytes(body);
        return chunk("LIST", inner);
    }
    size_t size() const { return m_data.size(); }
    const char* data() const { return m_data.data(); }

private:
    std::string m_data;
};

}  // namespace

// The status of close() is lost here; a caller who wants to know whether the file is complete must
// call close() first.
AviWriter::~AviWriter() {
    close();
}

// Keeps the first failure for close() but returns the current one. A later failure does not
// replace the stored status.
AviStatus AviWriter::fail(AviStatus status) {
    if (!m_failed) {
        m_failed = true;
        m_firstFailure = status;
    }
    return status;
}

// A short write counts as a failure. Zero bytes succeed without touching the file, so data may
// then be null.
bool AviWriter::putAt(uint64_t offset, const void* data, size_t n) {
    return n == 0 || m_file.writeAt(offset, data, n) == int64_t(n);
}

bool AviWriter::put(const void* data, size_t n) {
    if (!putAt(m_position, data, n)) {
        return false;
    }
    m_position += n;
    return true;
}

AviStatus AviWriter::create(const std::string& path) {
    // An earlier file is finished first, while its stream tables still exist; the resets below
    // would destroy them.
    close();
    m_streams.clear();
    m_legacy.clear();
    m_failed = false;
    m_firstFailure = AviStatus::Ok;
    m_firstRiff = true;
    m_firstRiffFrames = 0;
    m_position = 0;
    if (!m_file.open(path, files::DiskFile::Access::ReadWrite, files::DiskFile::Creation::CreateAlways)) {
        return AviStatus::OpenFailed;
    }
    if (!startRiff(true)) {
        return fail(AviStatus::WriteFailed);
    }
    return AviStatus::Ok;
}

AviStatus AviWriter::addVideo(const VideoFormat& format, int* stream) {
    if (m_failed) {
        return AviStatus::Failed;
    }
    // Video is accepted only as the first stream, which is why the rest of the class can look for
    // it at index 0. A refused format does not mark the writer as failed.
    if (!m_streams.empty() || format.width < 1 || format.height < 1 || format.rate == 0 || format.scale == 0) {
        return AviStatus::BadParam;
    }
    Stream s;
    s.video = true;
    s.videoFormat = format;
    m_streams.push_back(s);
    *stream = 0;
    return AviStatus::Ok;
}

AviStatus AviWriter::addAudio(const AudioFormat& format, int* stream) {
    if (m_failed) {
        return AviStatus::Failed;
    }
    // A block size of zero is refused here because writeAudio divides by it.
    if (m_streams.size() >= kMaxStreams || format.BlockBytes() == 0 || format.samplesPerSecond == 0) {
        return AviStatus::BadParam;
    }
    Stream s;
    s.audioFormat = format;
    m_streams.push_back(s);
    *stream = int(m_streams.size()) - 1;
    return AviStatus::Ok;
}

std::string AviWriter::chunkId(int stream, bool index) const {
    // Four characters and the terminator, for example "00db", "01wb" or "ix01"; the two digits
    // suffice as there are at most two streams.
    char id[5];
    if (index) {
        std::snprintf(id, sizeof id, "ix%02d", stream);
    } else {
        std::snprintf(id, sizeof id, "%02d%s", stream, m_streams[size_t(stream)].video ? "db" : "wb");
    }
    return id;
}

AviStatus AviWriter::writeFrame(int stream, const void* pixels, uint32_t bytes) {
    if (stream < 0 || size_t(stream) >= m_streams.size() || !m_streams[size_t(stream)].video) {
        return AviStatus::BadParam;
    }
    return writeChunk(stream, chunkId(stream, false).c_str(), pixels, bytes, 1);
}

AviStatus AviWriter::writeAudio(int stream, const void* samples, uint32_t bytes) {
    if (stream < 0 || size_t(stream) >= m_streams.size() || m_streams[size_t(stream)].video) {
        return AviStatus::BadParam;
    }
    uint32_t block = m_streams[size_t(stream)].audioFormat.BlockBytes();
    // Only whole blocks are taken, since the stream length is counted in blocks: with 4-byte
    // blocks, 8820 bytes add 2205.
    if (bytes == 0 || bytes % block) {
        return AviStatus::BadParam;
    }
    return writeChunk(stream, chunkId(stream, false).c_str(), samples, bytes, bytes / block);
}

AviStatus AviWriter::writeChunk(int stream, const char* id, const void* data, uint32_t bytes, uint64_t duration) {
    if (!m_file.isOpen() || m_failed) {
        return AviStatus::Failed;
    }
    Stream& s = m_streams[size_t(stream)];
    uint64_t chunkBytes = 8 + uint64_t(bytes) + (bytes % 2);
    bool anyInRiff = false;
    for (const Stream& other : m_streams) {
        anyInRiff = anyInRiff || !other.riffChunks.empty();
    }
    // A new segment starts only if the current one holds a chunk, so a chunk larger than the limit
    // is still written instead of leaving an empty segment behind. The indexes come on top of the
    // measured size.
    if (anyInRiff && m_position + chunkBytes - m_riffStart > m_riffLimit) {
        if (!finishRiff() || !startRiff(false)) {
            return fail(AviStatus::WriteFailed);
        }
    }
    Bytes header;
    header.id(id).u32(bytes);
    uint64_t start = m_position;
    const uint8_t pad = 0;
    // putAt leaves m_position alone, so it moves only after header, data and pad have all been
    // written.
    if (!putAt(start, header.data(), 8) || !putAt(start + 8, data, bytes) ||
        (bytes % 2 && !putAt(start + 8 + bytes, &pad, 1))) {
        return fail(AviStatus::WriteFailed);
    }
    m_position = start + chunkBytes;
    // The two indexes need different offsets: this one points at the data, the legacy entry at the
    // chunk header 8 bytes before.
    s.riffChunks.push_back({start + 8, bytes});
    if (m_firstRiff) {
        m_legacy.push_back({stream, start, bytes});
    }
    s.length += duration;
    s.durationInRiff += duration;
    s.largest = std::max(s.largest, bytes);
    return AviStatus::Ok;
}

bool AviWriter::startRiff(bool first) {
    Bytes head;
    if (first) {
        m_riffStart = 0;
        head.id("RIFF").u32(0).id("AVI ");
        if (!put(head.data(), head.size())) {
            return false;
        }
        // Skips the gap that writeHeaders() fills at the end. The zero sizes written here are
        // placeholders for finishRiff().
        m_position = kHeaderSpace;
    } else {
        m_riffStart = m_position;
        head.id("RIFF").u32(0).id("AVIX");
        if (!put(head.data(), head.size())) {
            return false;
        }
    }
    Bytes movi;
    movi.id("LIST").u32(0).id("movi");
    if (!put(movi.data(), movi.size())) {
        return false;
    }
    // Position of the "movi" id itself, 12296 in the first segment. The list size lies 4 bytes
    // before it, and legacy offsets count from it.
    m_moviStart = m_position - 4;
    return true;
}

bool AviWriter::writeStandardIndex(int stream) {
    Stream& s = m_streams[size_t(stream)];
    if (s.superIndex.size() >= kSuperEntries) {
        return false;
    }
    Bytes body;
    body.u16(2).u8(0).u8(kIndexOfChunks).u32(uint32_t(s.riffChunks.size()));
    body.id(chunkId(stream, false).c_str()).u64(m_riffStart).u32(0);
    for (const Chunk& c : s.riffChunks) {
        // Offsets are relative to the segment start to fit in 32 bits. A size with its top bit
        // clear marks a key frame in OpenDML.
        body.u32(uint32_t(c.offset - m_riffStart)).u32(c.bytes);
    }
    Bytes chunk = Bytes::chunk(chunkId(stream, true).c_str(), body);
    uint64_t at = m_position;
    if (!put(chunk.data(), chunk.size())) {
        return false;
    }
    // The super index holds the absolute position and the full chunk size including its 8-byte
    // header. Clearing the lists afterwards makes the next segment start empty.
    s.superIndex.push_back({at, uint32_t(chunk.size()), uint32_t(s.durationInRiff)});
    s.riffChunks.clear();
    s.durationInRiff = 0;
    return true;
}

bool AviWriter::writeLegacyIndex() {
    Bytes body;
    for (const LegacyEntry& e : m_legacy) {
        // Counted from the "movi" id, so the first chunk has offset 4.
        body.id(chunkId(e.stream, false).c_str()).u32(kKeyFrame).u32(uint32_t(e.offset - m_moviStart)).u32(e.bytes);
    }
    Bytes chunk = Bytes::chunk("idx1", body);
    return put(chunk.data(), chunk.size());
}

bool AviWriter::finishRiff() {
    // Every step is tried even when one fails, so that the sizes and headers of what was written stand.
    bool ok = true;
    for (size_t i = 0; i < m_streams.size(); ++i) {
        if (!m_streams[i].riffChunks.empty()) {
            // The call stands left of && so that an earlier failure cannot skip it. The index
            // chunks belong inside the movi list and must precede its size.
            ok = writeStandardIndex(int(i)) && ok;
        }
    }
    Bytes size;
    size.u32(uint32_t(m_position - m_moviStart));
    ok = putAt(m_moviStart - 4, size.data(), 4) && ok;
    if (m_firstRiff) {
        // Written after the movi size is taken, so idx1 lies behind the list but still inside the
        // RIFF size computed below.
        ok = writeLegacyIndex() && ok;
        m_firstRiffFrames = m_streams.empty() ? 0 : m_streams[0].length;
        m_firstRiff = false;
    }
    Bytes riff;
    riff.u32(uint32_t(m_position - m_riffStart - 8));
    return putAt(m_riffStart + 4, riff.data(), 4) && ok;
}

bool AviWriter::writeHeaders() {
    const Stream* video = m_streams.empty() || !m_streams[0].video ? nullptr : &m_streams[0];
    VideoFormat vf = video ? video->videoFormat : VideoFormat{};
    uint32_t largest = 0;
    for (const Stream& s : m_streams) {
        largest = std::max(largest, s.largest);
    }
    Bytes avih;
    // Microseconds per frame: rate 30000 and scale 1001 give 33366. The product is formed in 64
    // bits, and max() prevents a division by zero when there is no video format.
    avih.u32(uint32_t(uint64_t(1000000) * vf.scale / std::max<uint32_t>(vf.rate, 1))).u32(0).u32(0).u32(kHasIndex);
    avih.u32(uint32_t(m_firstRiffFrames)).u32(0).u32(uint32_t(m_streams.size())).u32(largest);
    avih.u32(uint32_t(vf.width)).u32(uint32_t(vf.height)).zeros(16);
    Bytes hdrl = Bytes::chunk("avih", avih);
    for (size_t i = 0; i < m_streams.size(); ++i) {
        const Stream& s = m_streams[i];
        Bytes strh, strf;
        if (s.video) {
            strh.id("vids").id("DIB ").u32(0).u16(0).u16(0).u32(0).u32(vf.scale).u32(vf.rate).u32(0);
            strh.u32(uint32_t(s.length)).u32(s.largest).u32(0xFFFFFFFF).u32(0);
            strh.u16(0).u16(0).u16(unsigned(vf.width)).u16(unsigned(vf.height));
            uint32_t image = uint32_t(uint64_t(vf.width) * vf.height * 4);
            // A positive height in this 40-byte bitmap header means rows stored bottom-up, 32 bits
            // a pixel, uncompressed.
            strf.u32(40).u32(uint32_t(vf.width)).u32(uint32_t(vf.height)).u16(1).u16(32).u32(0).u32(image).zeros(16);
        } else {
            const AudioFormat& af = s.audioFormat;
            uint32_t block = af.BlockBytes();
            // Scale 1 and the sample rate: the same ratio as block bytes over bytes per second, read by every player.
            strh.id("auds").u32(0).u32(0).u16(0).u16(0).u32(0).u32(1).u32(af.samplesPerSecond).u32(0);
            strh.u32(uint32_t(s.length)).u32(s.largest).u32(0xFFFFFFFF).u32(block).zeros(8);
            strf.u16(1).u16(af.channels).u32(af.samplesPerSecond).u32(af.samplesPerSecond * block).u16(block);
            strf.u16(af.bitsPerSample).u16(0);
        }
        Bytes indx;
        indx.u16(4).u8(0).u8(kIndexOfIndexes).u32(uint32_t(s.superIndex.size()));
        indx.id(chunkId(int(i), false).c_str()).zeros(12);
        for (const Stream::SuperEntry& e : s.superIndex) {
            indx.u64(e.offset).u32(e.bytes).u32(e.duration);
        }
        // Unused entries are zeroed so the chunk has the same size however many segments exist; 3
        // used entries leave 253 * 16 = 4048 bytes.
        indx.zeros((kSuperEntries - s.superIndex.size()) * 16);
        Bytes strl;
        strl.bytes(Bytes::chunk("strh", strh)).bytes(Bytes::chunk("strf", strf)).bytes(Bytes::chunk("indx", indx));
        hdrl.bytes(Bytes::list("strl", strl));
    }
    Bytes dmlh;
    // Frames of all segments, whereas avih above carries the count taken at the end of the first.
    dmlh.u32(uint32_t(video ? video->length : 0)).zeros(kOdmlHeaderBytes - 4);
    hdrl.bytes(Bytes::list("odml", Bytes::chunk("dmlh", dmlh)));
    Bytes headers = Bytes::list("hdrl", hdrl);
    // Fills up to kHeaderSpace exactly, so the headers end where the movi list begins. The
    // subtraction is unsigned and needs headers that fit.
    uint64_t junk = kHeaderSpace - 12 - headers.size() - 8;
    Bytes filler;
    filler.zeros(size_t(junk));
    headers.bytes(Bytes::chunk("JUNK", filler));
    return putAt(12, headers.data(), headers.size());
}

AviStatus AviWriter::close() {
    if (!m_file.isOpen()) {
        return m_firstFailure;
    }
    // Must come before writeHeaders(), which needs the super index entries and the first segment's
    // frame count. The headers are written even if this fails.
    bool finished = finishRiff();
    bool written = writeHeaders() && finished;
    bool closed = m_file.close();
    if (!written || !closed) {
        fail(AviStatus::WriteFailed);
    }
    m_streams.clear();
    m_legacy.clear();
    return m_failed ? m_firstFailure : AviStatus::Ok;
}

}  // namespace dornel::platform::avi
