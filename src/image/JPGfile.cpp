/*
 * Decodes JPEG files through libjpeg, reading the input with the engine's File and delivering rows
 * through a row converter. Open sets up the decoder, checks the header and starts decompression;
 * StripRead then pulls rows strictly in order from the running decoder. Library failures and
 * engine errors raised in callbacks both leave by longjmp to the setjmp of the current Open or
 * StripRead, which destroys the decoder and throws. After such a failure the file must be opened
 * again before any rows can be read.
 */
#include "image/JPGfile.h"

#include "core/Error.h"

#include <algorithm>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

namespace corelib {

namespace {

constexpr unsigned kInputBufferBytes = 8192;
constexpr int kMaxSide = 65536;
constexpr int kColourComponents = 3;
// Also the length of the row pointer array in StripRead, so rowsPerCall must not exceed it.
constexpr int kMaxRowsPerCall = 8;
/// The library's working memory for one image; larger images fail inside the library, not in the system.
constexpr long kDecoderMemory = 256L << 20;

}  // namespace

/// The library's objects with the file they read. A failure inside the library jumps back to the call
/// that entered it (`Guarded`), which raises the engine's error from ordinary code.
struct JPGfile::Decoder {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_source_mgr source{};
    File* file = nullptr;
    // File offset where the JPEG data begins; position counts from here.
    uint32_t start = 0;
    uint32_t length = 0;
    // Bytes already taken from the file, whether buffered or skipped, so it runs ahead of what the
    // library has consumed.
    uint32_t position = 0;
    JOCTET buffer[kInputBufferBytes];
    // Good only while the function that called setjmp is still running, so each entry into the
    // library that can fail arms it anew.
    std::jmp_buf failure;
    char message[JMSG_LENGTH_MAX] = {};
    /// A fatal error of the engine raised inside a callback, thrown again once outside the library.
    const char* pendingThrow = nullptr;
    // Set once the library's object exists, so that DestroyDecoder does not destroy one that was
    // never created.
    bool created = false;
};

namespace {

JPGfile::Decoder& Of(j_common_ptr info) {
    return *static_cast<JPGfile::Decoder*>(info->client_data);
}
JPGfile::Decoder& Of(j_decompress_ptr info) { return Of(reinterpret_cast<j_common_ptr>(info)); }

void ErrorExit(j_common_ptr info) {
    JPGfile::Decoder& d = Of(info);
    info->err->format_message(info, d.message);
    // The library requires error_exit not to return.
    std::longjmp(d.failure, 1);
}

void EmitMessage(j_common_ptr info, int level) {
    // Negative levels are the library's warnings, such as corrupt data. They are treated as fatal,
    // so a damaged image is not delivered with made-up pixels.
    if (level < 0) {
        ErrorExit(info);
    }
    if (level <= info->err->trace_level) {
        info->err->output_message(info);
    }
}

// Replaces the library's default, which prints to stderr.
void OutputMessage(j_common_ptr info) {
    char discarded[JMSG_LENGTH_MAX];
    info->err->format_message(info, discarded);
}

/// Runs a file call inside a library callback; an engine error jumps out as a pending throw.
template <class F>
void FileCall(JPGfile::Decoder& d, F&& call) {
    bool failed = false;
    try {
        call();
    } catch (const char* kind) {
        d.pendingThrow = kind;
        failed = true;
    }
    // The jump waits until the handler has ended, because leaving a catch block by longjmp would
    // skip the cleanup of the caught exception.
    if (failed) {
        std::longjmp(d.failure, 1);
    }
}

void InitSource(j_decompress_ptr info) {
    JPGfile::Decoder& d = Of(info);
    FileCall(d, [&] { d.file->LSeek(int(d.start)); });
    d.position = 0;
    d.source.next_input_byte = d.buffer;
    // An empty buffer makes the library call FillInput for its first byte.
    d.source.bytes_in_buffer = 0;
}

void ReadFailure(j_decompress_ptr info) {
    info->err->msg_code = JERR_FILE_READ;
    // Ends in ErrorExit and does not return, so callers need no return after it.
    info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
}

boolean FillInput(j_decompress_ptr info) {
    JPGfile::Decoder& d = Of(info);
    // Running out of data is an error; no artificial end marker is supplied. A 10000-byte file
    // gives reads of 8192 and 1808 bytes, and a third call fails. The test also keeps the
    // subtraction below from wrapping.
    if (d.position >= d.length) {
        ReadFailure(info);
    }
    unsigned n = std::min<uint32_t>(kInputBufferBytes, d.length - d.position);
    FileCall(d, [&] { d.file->Read(d.buffer, n); });
    d.position += n;
    d.source.next_input_byte = d.buffer;
    d.source.bytes_in_buffer = n;
    return TRUE;
}

void SkipInput(j_decompress_ptr info, long n) {
    JPGfile::Decoder& d = Of(info);
    if (n <= 0) {
        return;
    }
    if (d.source.bytes_in_buffer > size_t(n)) {
        d.source.next_input_byte += n;
        d.source.bytes_in_buffer -= size_t(n);
        return;
    }
    // The file already stands past the buffered bytes, so only the remainder is skipped: with 100
    // bytes buffered and n = 300, the file moves on by 200. The sum below is 64-bit so that a
    // large skip cannot wrap past the length test.
    uint64_t rest = uint64_t(n) - d.source.bytes_in_buffer;
    if (uint64_t(d.position) + rest > d.length) {
        ReadFailure(info);
    }
    d.source.bytes_in_buffer = 0;
    FileCall(d, [&] { d.file->LSeek(int(rest), 1); });
    d.position += uint32_t(rest);
    // The buffer is empty now, so it is refilled at once; a skip that ends exactly at the end of
    // the file therefore fails here.
    FillInput(info);
}

void TermSource(j_decompress_ptr) {}

}  // namespace

JPGfile::JPGfile(ImageBuffer* small, ImageBuffer* big)
    : Image_File_Base(small, big), m_width(0), m_height(0), m_components(0), m_format(IMF_BGR24) {
    InitFormatTable(m_formats);
}

JPGfile::~JPGfile() {
    // The decoder points at m_file, so it goes before the file is closed.
    DestroyDecoder();
    m_file.Close();
}

// Can be called repeatedly. A null m_decoder is also how StripRead recognises that no image is
// being decoded.
void JPGfile::DestroyDecoder() {
    if (m_decoder && m_decoder->created) {
        jpeg_destroy_decompress(&m_decoder->info);
    }
    m_decoder.reset();
}

void JPGfile::Fail(const char* fmt, ...) {
    // The decoder is gone before the arguments are formatted, so they must not point into it.
    DestroyDecoder();
    char text[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    CoreERROR("%s", text);
}

void JPGfile::FailInternal(const char* text) {
    DestroyDecoder();
    INTERNAL_ERROR("%s", text);
}

int JPGfile::GetWd() const {
    CheckOpen();
    return m_width;
}
int JPGfile::GetHg() const {
    CheckOpen();
    return m_height;
}

/// After a jump out of the library: the engine error a callback raised, or the library's own message.
#define JPG_RAISE_AFTER_FAILURE()                              \
    do {                                                       \
        const char* pending = m_decoder->pendingThrow;         \
        char text[JMSG_LENGTH_MAX];                            \
        std::memcpy(text, m_decoder->message, sizeof text);    \
        DestroyDecoder();                                      \
        if (pending) {                                         \
            throw pending;                                     \
        }                                                      \
        CoreERROR("JPG fatal error: %s", text);                \
    } while (0)

int JPGfile::Open(const char* name) {
    DestroyDecoder();
    m_file.Close();
    m_format = IMF_BGR24;
    m_width = m_height = m_components = 0;
    m_file.Open(name);
    uint32_t length = uint32_t(m_file.FileLength());
    m_decoder = std::make_unique<Decoder>();
    Decoder& d = *m_decoder;
    d.file = &m_file;
    d.length = length;
    jpeg_std_error(&d.errors);
    d.errors.error_exit = ErrorExit;
    d.errors.emit_message = EmitMessage;
    d.errors.output_message = OutputMessage;
    d.errors.trace_level = -1;
    // Must be set before jpeg_create_decompress, which reports its own errors through it. That
    // call clears the rest of the structure but keeps err and client_data, so the source and
    // memory limit are set after it.
    d.info.err = &d.errors;
    d.info.client_data = &d;
    bool sizeRefused = false;
    // Returns 0 when armed and 1 after a longjmp. The jump runs no destructors, so no object that
    // needs one may be created between here and the library calls.
    if (setjmp(d.failure)) {
        JPG_RAISE_AFTER_FAILURE();
    }
    jpeg_create_decompress(&d.info);
    d.created = true;
    d.info.mem->max_memory_to_use = kDecoderMemory;
    d.source.init_source = InitSource;
    d.source.fill_input_buffer = FillInput;
    d.source.skip_input_data = SkipInput;
    d.source.resync_to_restart = jpeg_resync_to_restart;
    d.source.term_source = TermSource;
    d.info.src = &d.source;
    jpeg_read_header(&d.info, TRUE);
    // Tested before jpeg_start_decompress, so a refused image does not claim the decoder's working
    // memory. 30000x20000 passes the side limits but needs 2400000000 bytes and is refused.
    sizeRefused = d.info.image_width < 1 || d.info.image_width > unsigned(kMaxSide) || d.info.image_height < 1 ||
                  d.info.image_height > unsigned(kMaxSide) ||
                  uint64_t(d.info.image_width) * d.info.image_height * 4 > kMaxLevelBytes;
    if (!sizeRefused) {
        jpeg_start_decompress(&d.info);
    }
    // Copied to locals because Fail destroys the structure they come from. The output sizes are
    // valid only once decompression has started.
    int w = int(sizeRefused ? d.info.image_width : d.info.output_width);
    int h = int(sizeRefused ? d.info.image_height : d.info.output_height);
    if (sizeRefused) {
        Fail("IMF: Wrong image sizes (%ix%i) '%s'", w, h, name);
    }
    // Greyscale images come out with 1 component and CMYK ones with 4, so both are refused.
    if (d.info.out_color_components != kColourComponents || d.info.output_components != kColourComponents) {
        Fail("JPG: only 24bit true color images are supported");
    }
    // Stored after the last check, so a failed Open leaves the sizes at 0.
    m_width = w;
    m_height = h;
    m_components = d.info.output_components;
    return 1;
}

void JPGfile::ReadStrip(void* buffer, int bufferSize, int mip, int surface) {
    if (mip != 0 || surface != 0) {
        CoreERROR("%s: wrong mip/surf", GetName());
    }
    CheckOpen();
    if (m_format < 0 || m_format >= kImageFormatCount) {
        INTERNAL_ERROR("JPG: wrong format of src");
    }
    // Reads the whole image from row 0. The decoder cannot go back, so a second call without a new
    // Open fails with "strip read out of order".
    StripRead(static_cast<uint8_t*>(buffer), bufferSize, 0, m_height, false, RowConverterFor(m_format),
              &m_formats[m_format]);
}

int JPGfile::StripRead(uint8_t* destination, int destinationSize, int first, int count, bool flip,
                       RowConverter convert, const ImageFormat* format) {
    if (!m_decoder) {
        CoreERROR("JPG: strip read out of order");
    }
    if (count <= 0 || count > m_height || first < 0 || first + count > m_height) {
        Fail("JPG: wrong rdstrip");
    }
    if (destinationSize < 0 || uint64_t(destinationSize) < uint64_t(m_width) * 4 * uint64_t(count)) {
        Fail("JPG: User buffer is too small");
    }
    // For a width of 1000 a row takes 3000 bytes; the small array holds at least 65536, so 21 or
    // more rows fit and the cap makes it 8. Open refuses a zero width, so the division is sound.
    uint64_t stored = uint64_t(m_width) * format->bytes;
    Grow(m_small, stored);
    Grow(m_big, uint64_t(m_width) * 4);
    uint64_t perCall = uint64_t(m_small->size()) / stored;
    if (perCall < 1) {
        FailInternal("JPG: buffer size");
    }
    int rowsPerCall = int(std::min<uint64_t>(perCall, kMaxRowsPerCall));
    Decoder& d = *m_decoder;
    // Strips must follow one another: first has to be the row where the previous strip stopped.
    if (int(d.info.output_scanline) != first) {
        FailInternal("JPG: strip read out of order");
    }
    if (unsigned(first + count) > d.info.output_height) {
        FailInternal("JPG: strip read out of image");
    }
    JSAMPROW slots[kMaxRowsPerCall];
    for (int i = 0; i < rowsPerCall; ++i) {
        // Taken after Grow, which may replace the array's storage.
        slots[i] = m_small->data + uint64_t(i) * stored;
    }
    size_t outRow = size_t(m_width) * 4;
    int written = 0;
    // Armed again because the frame that Open's setjmp referred to has ended.
    if (setjmp(d.failure)) {
        JPG_RAISE_AFTER_FAILURE();
    }
    while (int(d.info.output_scanline) < first + count) {
        int want = std::min(rowsPerCall, first + count - int(d.info.output_scanline));
        // The library may return fewer rows than asked, so the loop counts what it got. It still
        // advances, since FillInput either supplies data or jumps out.
        int got = int(jpeg_read_scanlines(&d.info, slots, JDIMENSION(want)));
        for (int i = 0; i < got; ++i, ++written) {
            // Flipping mirrors rows within this strip only: with count 4, rows 0 to 3 land in 3,
            // 2, 1, 0.
            int row = flip ? count - 1 - written : written;
            convert(slots[i], destination + size_t(row) * outRow, m_width, format);
        }
    }
    // The next unread row, which is the value to pass as first for the following strip.
    return int(d.info.output_scanline);
}

}  // namespace corelib
