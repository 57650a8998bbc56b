// Screenshots and video capture over a stand-in renderer: the BMP and AVI files they write, the sound of
// each frame, frames the read-back could not deliver, and the refusals.

#include "ImageTestSupport.h"
#include "image/Capture.h"
#include "image/CaptureHost.h"
#include "file/FatalError.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

using dornel::test::commandOutput;
using dornel::test::shellQuote;

namespace {

/// A renderer whose frame n has pixel (x, y) = blue x + n, green y, red 100 + n, alpha 255.
class StandInHost : public corelib::CaptureHost {
public:
    // Tests change these fields between calls to decide what the next read-back delivers; false
    // here makes the renderer look as if it had no device.
    bool created = true;
    int width = 12, height = 6;
    // Goes into red and blue, so a decoded picture tells which frame it was taken from.
    int frame = 0;
    bool readBackFails = false;
    bool withHdr = true;
    corelib::HdrCapture hdr;
    int surfaces = 0;
    int previews = 0;
    std::vector<std::string> errors;
    // Only the address matters: it is a non-null pointer that a test can recognise as the capture
    // surface.
    int surfaceTag = 0;

    bool IsCreated() const override { return created; }
    void DisplaySize(int* w, int* h) const override { *w = width, *h = height; }
    bool ReadBack(int w, int h, uint8_t* pixels) override {
        if (readBackFails || w != width || h != height) {
            // Half the buffer is filled before the failure is reported, so a caller that used the
            // pixels in spite of the false would show 0x5A and not black or the previous frame.
            std::memset(pixels, 0x5A, size_t(w) * h * 4 / 2);  // stops half way
            return false;
        }
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                uint8_t* p = pixels + (size_t(y) * w + x) * 4;
                // The bytes are blue, green, red, alpha, and the sums wrap at 256. Readers that
                // deliver red first see 100 + frame in byte 0.
                p[0] = uint8_t(x + frame), p[1] = uint8_t(y), p[2] = uint8_t(100 + frame), p[3] = 255;
            }
        }
        return true;
    }
    void* CaptureSurface(int, int) override {
        ++surfaces;
        return &surfaceTag;
    }
    // Null stands for a renderer without post-processing, where the capture has to do without
    // these fields.
    corelib::HdrCapture* Hdr() override { return withHdr ? &hdr : nullptr; }
    void Preview(void*, int, int, const uint8_t*) override { ++previews; }
    void ShowError(void*, const char* text) override { errors.push_back(text); }
};

/// A sound recorder that counts what it is asked for.
struct CountingRecorder {
    // The recorder table holds plain function pointers with no object behind them, so what is
    // counted has to be static, and SetUp must clear it for each test.
    static inline std::vector<unsigned> asked;
    static inline int stops = 0;
    static bool format(corelib::WaveFormat* out) {
        *out = {1, 2, 44100, 176400, 4, 16, 0};
        return true;
    }
    static bool fill(void* buffer, unsigned bytes) {
        // Notes the size of each request in order, which lets a test check the amount of sound
        // frame by frame.
        asked.push_back(bytes);
        std::memset(buffer, 1, bytes);
        return true;
    }
    static void stop() { ++stops; }
    static inline corelib::SoundRecorder table{format, fill, stop};
};

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        corelib::SetCaptureHost(&m_host);
        CountingRecorder::asked.clear();
        CountingRecorder::stops = 0;
    }
    void TearDown() override {
        // The recording ends first, because ending it still reads a frame from the host and stops
        // the recorder. It also closes a recording that a failed ASSERT left open. The host
        // pointer is cleared last, before m_host is destroyed.
        corelib::AviRecordEnd();
        corelib::AviSetSoundRecorder(nullptr);
        corelib::SetCaptureHost(nullptr);
    }
    std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
    // Returns the stream's fields as ffprobe prints them, one key=value on a line. With
    // -count_frames the stream is really decoded, so nb_read_frames does not rest on the header. A
    // field that is not there reads as an empty text and fails the comparison.
    std::map<std::string, std::string> probe(const std::string& path, const std::string& stream) {
        std::string text = commandOutput("ffprobe -v error -count_frames -select_streams " + stream +
                                         " -show_entries stream -of default=noprint_wrappers=1 " + shellQuote(path));
        std::map<std::string, std::string> values;
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            size_t eq = line.find('=');
            if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return values;
    }
    /// The frames ffmpeg decodes, as RGBA bytes.
    std::vector<uint8_t> decode(const std::string& path) {
        std::string raw = m_folder.file("frames.rgba");
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. If ffmpeg
        // fails, the size checks of the callers fail as well.
        EXPECT_TRUE(dornel::test::run("ffmpeg -v error -y -i " + shellQuote(path) + " -f rawvideo -pix_fmt rgba " + shellQuote(raw)));
        std::ifstream in(raw, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
    }
    StandInHost m_host;
    dornel::test::TempFolder m_folder;
};

TEST_F(CaptureTest, AScreenshotEqualsTheFrame) {
    // Whole-number division makes 1366 / 100 equal to 13, hence 133.
    m_host.width = 1366 / 100 * 10 + 3;  // 133: rows of 399 bytes and 1 byte of padding
    m_host.height = 5;
    m_host.frame = 9;
    std::string path = m_folder.file("shot.bmp");
    corelib::ScreenShotOne(path.c_str());
    // 54 is the 14-byte file header and the 40-byte info header; five padded rows of 400 bytes
    // follow.
    ASSERT_EQ(std::filesystem::file_size(path), 54u + 400u * 5u);
    dornel::test::Pixels shot = dornel::test::readLevel(path);
    dornel::test::Pixels theirs = dornel::test::magickRgba(path, m_folder.file("d"));
    EXPECT_EQ(dornel::test::largestDifference(shot, theirs), 0);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 133; ++x) {
            const uint8_t* p = shot.at(x, y);  // red first
            // Frame 9 has red 100 + 9. The host gave blue first, so this also shows that the
            // channels were not swapped on the way, and byte 1 shows that the picture is upright.
            ASSERT_EQ(p[0], 109);
            ASSERT_EQ(p[1], y);
            ASSERT_EQ(p[2], uint8_t(x + 9));
        }
    }
}

TEST_F(CaptureTest, NothingIsWrittenWithoutAWholeFrame) {
    std::string path = m_folder.file("none.bmp");
    m_host.readBackFails = true;
    corelib::ScreenShotOne(path.c_str());
    // The frame is read before the file is made, so a failed read-back leaves no empty file.
    EXPECT_FALSE(std::filesystem::exists(path));
    m_host.readBackFails = false;
    m_host.created = false;
    corelib::ScreenShotOne(path.c_str());
    EXPECT_FALSE(corelib::ScreenShotBegin(4, 4, false));
    m_host.created = true;
    // The begin above was refused, so there is nothing to finish even though the device is back.
    corelib::ScreenShotEnd(path.c_str());  // no begin for sub-frames
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(CaptureTest, AScreenshotThatCannotBeWrittenIsReported) {
    m_host.width = 300, m_host.height = 200;
    const std::pair<std::string, std::string> cases[] = {
        {m_folder.file("no/folder/x.bmp"), "ERROR: Can't create file '" + m_folder.file("no/folder/x.bmp") + "'"},
        {"/dev/full", "ERROR: Error writing file '/dev/full'"},
    };
    for (const auto& [path, line] : cases) {
        std::string got = dornel::test::fatalLine([&] { corelib::ScreenShotOne(path.c_str()); });
        // Compares only the beginning, since more text may follow the file name.
        EXPECT_EQ(got.substr(0, line.size()), line);
        // The image lock came back with the error: another reader can take it.
        std::thread other([] { std::lock_guard<std::recursive_mutex> hold(corelib::ImageLock()); });
        other.join();
    }
}

TEST_F(CaptureTest, SubFrameScreenshotsUseTheCaptureSurface) {
    for (bool hdr : {true, false}) {
        m_host.withHdr = hdr;
        // Clears what the previous pass left, so that the check of capture below belongs to this
        // pass.
        m_host.hdr = {};
        ASSERT_TRUE(corelib::ScreenShotBegin(m_host.width, m_host.height, false));
        if (hdr) {
            EXPECT_EQ(m_host.hdr.target, &m_host.surfaceTag);
            EXPECT_EQ(m_host.hdr.restart, 1);
            EXPECT_EQ(m_host.hdr.capture, 1);
        }
        std::string path = m_folder.file(hdr ? "sub.bmp" : "plain.bmp");
        corelib::ScreenShotEnd(path.c_str());
        // The end switches the capture mode off again. Without post-processing the object is never
        // handed out, so it keeps the 0 from the reset.
        EXPECT_EQ(m_host.hdr.capture, 0);
        EXPECT_TRUE(std::filesystem::exists(path));
    }
}

TEST_F(CaptureTest, ARecordingWithSoundPlaysEveryFrame) {
    corelib::AviSetSoundRecorder(&CountingRecorder::table);
    std::string path = m_folder.file("rec.avi");
    // The rate is in thousandths of a frame per second: 29970 is 29.97.
    ASSERT_TRUE(corelib::AviRecordBegin(nullptr, nullptr, 12, 6, true, 29970, wide(path).c_str(), false));
    // A second begin is refused while a recording runs, and the checks below show that the first
    // one goes on unharmed.
    EXPECT_FALSE(corelib::AviRecordBegin(nullptr, nullptr, 12, 6, true, 29970, wide(path).c_str(), false));
    for (int n = 0; n < 10; ++n) {
        m_host.frame = n;
        corelib::AviRecordFrameBegin();
        corelib::AviRecordFrameEnd();
    }
    m_host.frame = 10;
    corelib::AviRecordEnd();  // writes one frame more
    EXPECT_EQ(CountingRecorder::stops, 1);
    // 44100 * 1000 / 29970 = 1471.47 sample frames a frame: the whole part, and one more each time the
    // fraction adds up past 1.
    std::vector<unsigned> want;
    double accumulator = 0;
    uint64_t total = 0;
    for (int n = 0; n < 11; ++n) {
        accumulator += 44100 * 1000.0 / 29970 - 1471;
        unsigned frames = 1471;
        // The fraction of 0.4715 passes 1 at the third frame, so the first two ask for 1471 * 4 =
        // 5884 bytes and the third for 1472 * 4 = 5888. Without the carry, the sound would slowly
        // fall behind the picture.
        if (accumulator >= 1) {
            ++frames, accumulator -= 1;
        }
        want.push_back(frames * 4);
        total += frames;
    }
    EXPECT_EQ(CountingRecorder::asked, want);
    auto v = probe(path, "v:0");
    EXPECT_EQ(v["width"], "12");
    EXPECT_EQ(v["height"], "6");
    // 29970 / 1000 in its lowest terms.
    EXPECT_EQ(v["r_frame_rate"], "2997/100");
    EXPECT_EQ(v["nb_read_frames"], "11");
    auto a = probe(path, "a:0");
    EXPECT_EQ(a["sample_rate"], "44100");
    // For plain PCM each sample frame counts as one, so this is the sum of what the recorder was
    // asked for.
    EXPECT_EQ(a["nb_frames"], std::to_string(total));
    std::vector<uint8_t> frames = decode(path);
    ASSERT_EQ(frames.size(), size_t(11 * 12 * 6 * 4));
    for (int n = 0; n < 11; ++n) {
        const uint8_t* top = &frames[size_t(n) * 12 * 6 * 4];
        EXPECT_EQ(top[0], 100 + n) << n;        // red
        EXPECT_EQ(top[1], 0) << n;              // the top row is upright
        // Row 5, column 3: green gives the row and blue the column plus the frame number, so a
        // flipped, shifted or repeated frame would be noticed.
        EXPECT_EQ(top[(5 * 12 + 3) * 4 + 1], 5);
        EXPECT_EQ(top[(5 * 12 + 3) * 4 + 2], 3 + n);
    }
}

TEST_F(CaptureTest, GivenSoundLeavesTheRecorderOut) {
    corelib::AviSetSoundRecorder(&CountingRecorder::table);
    std::string path = m_folder.file("given.avi");
    ASSERT_TRUE(corelib::AviRecordBegin(nullptr, nullptr, 8, 4, true, 25000, wide(path).c_str(), true));
    // At 25 frames a second one frame lasts 44100 / 25 = 1764 stereo sample frames, so each buffer
    // is exactly one frame of sound.
    std::vector<int16_t> sound(1764 * 2, 3);
    for (int n = 0; n < 5; ++n) {
        corelib::AviRecordFrameEnd();
        // The length is given in bytes: 1764 * 2 values of 2 bytes are 7056.
        corelib::AviRecordAudio(sound.data(), int(sound.size() * 2));
    }
    EXPECT_EQ(corelib::AviWriteAudio(sound.data(), 6), corelib::AVIERR_BADPARAM);  // one and a half blocks
    corelib::AviRecordEnd();
    EXPECT_TRUE(CountingRecorder::asked.empty());
    // Only the five buffers count: the refused write added nothing, and the closing frame brought
    // no sound of its own.
    EXPECT_EQ(probe(path, "a:0")["nb_frames"], std::to_string(5 * 1764));
    // Five frames from the loop and the one AviRecordEnd writes.
    EXPECT_EQ(probe(path, "v:0")["nb_read_frames"], "6");
}

// A recording that cannot begin stops the recorder and forgets it, with or without the given sound.
TEST_F(CaptureTest, ARefusedRecordingStopsTheRecorder) {
    for (bool given : {false, true}) {
        CountingRecorder::stops = 0;
        // Set anew in each pass, because the refused begin forgets the recorder.
        corelib::AviSetSoundRecorder(&CountingRecorder::table);
        std::string path = m_folder.file("no/folder/s.avi");
        EXPECT_FALSE(corelib::AviRecordBegin(nullptr, nullptr, 8, 4, true, 25000, wide(path).c_str(), given));
        EXPECT_EQ(CountingRecorder::stops, 1) << given;
        // This recording asks for recorder sound, so a recorder that had been kept would be used
        // and show up in the counts.
        ASSERT_TRUE(corelib::AviRecordBegin(nullptr, nullptr, 8, 4, true, 25000,
                                            wide(m_folder.file("s.avi")).c_str(), false));
        corelib::AviRecordFrameEnd();
        corelib::AviRecordEnd();
        EXPECT_TRUE(CountingRecorder::asked.empty()) << given;  // the next recording has no recorder
        EXPECT_EQ(CountingRecorder::stops, 1) << given;
    }
}

TEST_F(CaptureTest, AFrameThatCouldNotBeReadRepeatsTheLastOne) {
    std::string path = m_folder.file("repeat.avi");
    ASSERT_TRUE(corelib::AviRecordBegin(nullptr, nullptr, 12, 6, true, 30000, wide(path).c_str(), false));
    m_host.readBackFails = true;
    // No earlier frame exists to repeat, so the picture is black, and the half-filled buffer must
    // not reach the file.
    corelib::AviRecordFrameEnd();  // black
    m_host.readBackFails = false;
    m_host.frame = 4;
    corelib::AviRecordFrameEnd();
    m_host.readBackFails = true;
    corelib::AviRecordFrameEnd();  // frame 4 again
    m_host.withHdr = false;        // no post-processing object: the back buffer is captured
    m_host.readBackFails = false;
    m_host.frame = 7;
    corelib::AviRecordFrameBegin();
    // The closing frame is read here and is the fourth one, with red 100 + 7.
    corelib::AviRecordEnd();
    std::vector<uint8_t> frames = decode(path);
    ASSERT_EQ(frames.size(), size_t(4 * 12 * 6 * 4));
    size_t frameBytes = 12 * 6 * 4;
    EXPECT_EQ(frames[0], 0);
    EXPECT_EQ(frames[frameBytes], 104);
    EXPECT_EQ(frames[2 * frameBytes], 104);
    EXPECT_EQ(frames[3 * frameBytes], 107);
}

TEST_F(CaptureTest, RefusedRecordingsAndAScreenshotBetweenFrames) {
    std::string path = m_folder.file("r.avi");
    // A width of 0, a rate of 0 and a folder that does not exist are each refused, and none of
    // them may leave a recording open, or the later begins would fail.
    EXPECT_FALSE(corelib::AviRecordBegin(nullptr, nullptr, 0, 6, true, 30000, wide(path).c_str(), false));
    EXPECT_FALSE(corelib::AviRecordBegin(nullptr, nullptr, 12, 6, true, 0, wide(path).c_str(), false));
    EXPECT_FALSE(corelib::AviRecordBegin(nullptr, nullptr, 12, 6, true, 30000, wide(m_folder.file("no/folder/a.avi")).c_str(), false));
    EXPECT_TRUE(m_host.errors.empty());  // a file that cannot be opened gives no message
    EXPECT_FALSE(corelib::AviRecordBegin(nullptr, nullptr, 12, 6, true, 30000, u"/dev/full", false));
    ASSERT_EQ(m_host.errors.size(), 1u);  // a full disk is shown
    EXPECT_EQ(m_host.errors[0], "AVIERR_FILEWRITE: disk error while writing file");

    // The address serves only as a non-null window, which turns the preview on.
    int marker = 0;
    ASSERT_TRUE(corelib::AviRecordBegin(&marker, nullptr, 12, 6, true, 30000, wide(path).c_str(), false));
    corelib::AviRecordFrameEnd();
    m_host.width = 20, m_host.height = 10;  // a screenshot of another size has buffers of its own
    corelib::ScreenShotOne(m_folder.file("between.bmp").c_str());
    // The size has to go back before the next frame, because the host refuses a read-back whose
    // size differs from its own.
    m_host.width = 12, m_host.height = 6;
    corelib::AviRecordFrameEnd();
    corelib::AviRecordEnd();
    // Two frames and the closing one are shown; the screenshot in between is not.
    EXPECT_EQ(m_host.previews, 3);
    EXPECT_EQ(dornel::test::readLevel(m_folder.file("between.bmp")).width, 20);
    EXPECT_EQ(probe(path, "v:0")["nb_read_frames"], "3");
    // The recording has already ended, so there is no open file left to close.
    EXPECT_EQ(corelib::AviClose(), corelib::AVIERR_BADHANDLE);
}

TEST_F(CaptureTest, AFullDiskIsReportedOnceAndWhatWasWrittenPlays) {
    // A file-size limit stands in for a full disk: writes past it fail.
    std::string path = m_folder.file("full.avi");
    ASSERT_TRUE(corelib::AviRecordBegin(nullptr, nullptr, 12, 6, true, 30000, wide(path).c_str(), false));
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Going over the limit raises SIGXFSZ, which would end the process. When it is ignored, the
    // write fails with an error instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved;
    // A frame takes 12 * 6 * 4 = 288 bytes and 8 for its chunk header, so the limit is 12288 +
    // 2960 + 100 = 15348 and an eleventh frame of 296 bytes no longer fits. Only the soft limit is
    // lowered, so the old value can be put back without special rights.
    limit.rlim_cur = 12288 + 10 * (12 * 6 * 4 + 8) + 100;  // the headers, ten frames and a little
    setrlimit(RLIMIT_FSIZE, &limit);
    dornel::test::LogCapture log(1);
    for (int n = 0; n < 20; ++n) {
        m_host.frame = n;
        corelib::AviRecordFrameEnd();
    }
    // After the failed write the recording stays in its error state, and further frames are
    // refused without another try.
    EXPECT_EQ(corelib::AviWriteVideoFrame(), corelib::AVIERR_ERROR);
    corelib::AviRecordEnd();
    // The limit holds for the whole process and passes to child processes, so it has to be lifted
    // before ffmpeg writes the decoded frames.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    auto lines = log.lines();
    // About half of the 20 frames fail, but the message may appear only once.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("AVIERR_FILEWRITE: disk error while writing file") != std::string::npos; }),
              1);
    std::vector<uint8_t> frames = decode(path);
    EXPECT_GE(frames.size(), size_t(10 * 12 * 6 * 4));  // the frames written before the disk filled play
}

TEST(AviResultText, TextsOfTheCodes) {
    char text[256];
    // The return value is the length of the text without its closing zero: "AVIERR_USERABORT" has
    // 16 characters.
    EXPECT_EQ(corelib::AviResultText(corelib::AVIERR_USERABORT, text), 16);
    EXPECT_STREQ(text, "AVIERR_USERABORT");
    corelib::AviResultText(1, text);
    EXPECT_STREQ(text, "unknown avi result code");
    corelib::AviResultText(0, text);
    EXPECT_STREQ(text, "Success");
    // With a null buffer nothing is written and only the length comes back, so a caller can ask
    // for the size first.
    EXPECT_EQ(corelib::AviResultText(corelib::AVIERR_FILEOPEN, nullptr), 46);
}

}  // namespace
